#include "text/scanning.h"

#include <algorithm>
#include <limits>

std::string_view read_term(std::string_view text, size_t& pos) {
  const size_t start = pos;
  while (pos < text.size() && text[pos] != ',' && text[pos] != ')') ++pos;
  return text.substr(start, pos - start);
}

std::string_view read_body_part(std::string_view text, size_t& pos) {
  const size_t start = pos;
  bool inside = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '(') inside = true;
    if (c == ')') inside = false;
    if (!inside && c == ',') break;
  }
  return text.substr(start, pos - start);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool is_constant(std::string_view text) { return (!text.empty() && text[0] == '\'') || read_integer(text) != 0; }

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

int32_t read_integer(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && is_space(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  // Accumulate the magnitude, saturating one past INT32_MAX so that the
  // negative limit stays reachable.
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    // Stopping at the limit in each step keeps the product within 64 bits however many digits
    // follow.
    magnitude = std::min(limit, magnitude * 10 + (text[pos] - '0'));
  }
  const int64_t value = negative ? -magnitude : magnitude;
  // Only the positive side needs cutting: 2147483648 becomes 2147483647, while -2147483648 fits as
  // it is.
  return static_cast<int32_t>(std::min<int64_t>(value, limit - 1));
}

std::string_view without_blanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}
