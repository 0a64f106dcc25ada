#include "diagnostics/message_text.h"

#include <algorithm>

namespace message {

std::string count_of(int64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return out;
}

std::string file_label(const std::string& path) { return path == "-" ? "<stdin>" : escaped(path); }

namespace {

// The bytes of an input text that a message quotes.
constexpr size_t kQuotedBytes = 80;

// The length of `text` cut to at most `limit` bytes, not inside a UTF-8
// character.
size_t cut_length(std::string_view text, size_t limit) {
  size_t length = limit;
  const auto continuation = [&](size_t k) { return (static_cast<unsigned char>(text[k]) & 0xc0) == 0x80; };
  while (length > limit - 3 && continuation(length)) --length;
  return continuation(length) ? limit : length;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The terminal columns that `text` takes once escaped: a UTF-8 character
// takes one, an escape its length.
size_t escaped_width(std::string_view text) {
  size_t width = 0;
  for (const char c : text) {
    if (!is_continuation(c)) width += escaped(std::string_view(&c, 1)).size();
  }
  return width;
}

// `at` moved back to the start of the UTF-8 character that holds it.
size_t character_start(std::string_view text, size_t at) {
  while (at > 0 && at < text.size() && is_continuation(text[at])) --at;
  return at;
}

}  // namespace

std::string quoted(std::string_view text) {
  // Appended, not added to a literal: g++ 12 warns of a false overlap there.
  std::string out = "'";
  if (text.size() <= kQuotedBytes) return out += escaped(text) + "'";
  out += escaped(text.substr(0, cut_length(text, kQuotedBytes)));
  return out += "'... (cut; " + count_of(static_cast<int64_t>(text.size()), "byte") + " in all)";
}

std::string joined_or(const std::vector<std::string>& words) {
  std::string out;
  for (size_t k = 0; k < words.size(); ++k) {
    out += (k == 0 ? "" : k + 1 == words.size() ? " or " : ", ") + words[k];
  }
  return out;
}

std::string skipped(const std::string& what) { return "; the " + what + " is skipped"; }

std::string source_excerpt(std::string_view text, int line, int column) {
  const size_t at = std::min(static_cast<size_t>(column - 1), text.size());
  size_t start = 0, end = text.size();
  if (text.size() > kQuotedBytes) {
    start = character_start(text, at > kQuotedBytes / 2 ? at - kQuotedBytes / 2 : 0);
    end = character_start(text, std::min(text.size(), start + kQuotedBytes));
  }
  const std::string before = start > 0 ? "..." : "";
  const std::string gutter = std::to_string(line);
  const std::string margin(std::max<size_t>(gutter.size(), 5), ' ');
  return margin.substr(gutter.size()) + gutter + " | " + before + escaped(text.substr(start, end - start)) +
         (end < text.size() ? "..." : "") + "\n" + margin + " | " +
         std::string(before.size() + escaped_width(text.substr(start, at - start)), ' ') + "^\n";
}

}  // namespace message
