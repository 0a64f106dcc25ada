/*
 * Checks DOT text in two passes and returns the first problem found. The first pass steps through
 * the whole text by UTF-8 sequence. The second goes byte by byte, keeps a stack of open braces and
 * brackets, and hands quoted strings to a helper, so that brackets inside them don't count.
 */
#include "dot_syntax.h"

#include <vector>

namespace {

// dot's reader stops at a quoted string of about 16 KB.
constexpr size_t kLongestString = 16000;

// The length of the UTF-8 sequence at `pos`, or 0 when it is not well formed.
size_t utf8_length(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
  // Continuation bytes and the leads 0xC0 and 0xC1, which could only start overlong forms, give 0.
  const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || pos + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[pos + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Reads the quoted string that opens at `pos`; returns the position after its
// closing quote, or nothing with `problem` set.
std::optional<size_t> skip_string(std::string_view dot, size_t pos, std::string& problem) {
  const size_t open = pos++;
  while (pos < dot.size() && dot[pos] != '"') {
    if (static_cast<unsigned char>(dot[pos]) < 0x20) {
      problem = "a control byte or line break inside a quoted string";
      return std::nullopt;
    }
    // An escaped quote must not end the string. A backslash as the last byte moves pos past the
    // end, which the >= below catches.
    pos += dot[pos] == '\\' ? 2 : 1;
  }
  if (pos >= dot.size()) {
    problem = "a quoted string is not closed";
    return std::nullopt;
  }
  // The distance counts the opening quote, so 15999 bytes between the quotes pass and 16000 fail.
  if (pos - open > kLongestString) {
    problem = "a quoted string too long for dot";
    return std::nullopt;
  }
  return pos + 1;
}

bool closes(char open, char close) { return (open == '{' && close == '}') || (open == '[' && close == ']'); }

}  // namespace

std::optional<std::string> dot_syntax_problem(std::string_view dot) {
  for (size_t pos = 0; pos < dot.size();) {
    const size_t length = utf8_length(dot, pos);
    if (length == 0) return "a byte that is no valid UTF-8";
    pos += length;
  }
  if (dot.substr(0, 8) != "digraph " && dot.substr(0, 6) != "graph ") return "no graph at the start";
  std::vector<char> open;
  bool closed_graph = false;
  std::string problem;
  for (size_t pos = 0; pos < dot.size();) {
    const char c = dot[pos];
    if (c == '"') {
      const std::optional<size_t> after = skip_string(dot, pos, problem);
      if (!after) return problem;
      pos = *after;
      continue;
    }
    if (closed_graph && c != '\n' && c != ' ') return "text after the graph";
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') return "a control byte outside quoted strings";
    if (c == '{' || c == '[') open.push_back(c);
    if (c == '}' || c == ']') {
      if (open.empty() || !closes(open.back(), c)) return "a brace or bracket that closes nothing";
      open.pop_back();
      // In "graph {[]}" the ] leaves { on the stack, so only the final } sets this.
      closed_graph = open.empty();
    }
    ++pos;
  }
  // Also reached when no brace ever opened, as in "graph x".
  if (!closed_graph) return "the graph is not closed";
  return std::nullopt;
}
