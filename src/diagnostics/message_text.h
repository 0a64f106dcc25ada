// The pieces every message of the catalogue is built from. Every text taken
// from the input or the command line is quoted: at most about 80 bytes of it,
// with control characters escaped, so that no text can make a message long or
// start a line that looks like a diagnostic of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace message {

// "1 column", "2 columns": a count with its noun.
std::string count_of(int64_t count, const std::string& noun);
// `text` with every control character written as an escape (\n, \x01).
std::string escaped(std::string_view text);
// How a message names a file: "<stdin>" for "-", else the path, escaped.
std::string file_label(const std::string& path);
// The two lines under a diagnostic about `column` (1-based) of line `line`:
// the line as a message quotes texts (escaped, at most about 80 bytes of it
// around the column), then a '^' under the column.
std::string source_excerpt(std::string_view text, int line, int column);
// A text as every message quotes it: 'text', escaped; a long one is cut and
// says so.
std::string quoted(std::string_view text);
// "a", "a or b", "a, b or c".
std::string joined_or(const std::vector<std::string>& words);
// "; the WHAT is skipped", the end of a message about what is left out.
std::string skipped(const std::string& what);

// Why a name with a blank at one end is not the name without it.
inline constexpr char kBlanksArePartOfNames[] = "blanks are part of names";

// The first of `items`, written by `show`, as "a, b, c and 7 more": the first
// ones name a set well enough, and a list of all could be huge.
template <typename Item, typename Show>
std::string first_of(const std::vector<Item>& items, Show show) {
  constexpr size_t kListed = 10;
  std::string list;
  for (size_t k = 0; k < items.size() && k < kListed; ++k) list += (k ? ", " : "") + show(items[k]);
  if (items.size() > kListed) list += " and " + std::to_string(items.size() - kListed) + " more";
  return list;
}

}  // namespace message
