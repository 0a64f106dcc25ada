#include "picture/line_list.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr size_t kMostLines = 32;
constexpr size_t kLinesPerRow = 8;

}  // namespace

std::string line_list(std::span<const int> lines) {
  std::string text = lines.size() == 1 ? "line " : "lines ";
  const size_t shown = std::min(lines.size(), kMostLines);
  for (size_t k = 0; k < shown; ++k) {
    if (k != 0) text += k % kLinesPerRow == 0 ? ",\\n" : ", ";
    text += std::to_string(lines[k]);
  }
  if (shown < lines.size()) text += " and " + std::to_string(lines.size() - shown) + " more";
  return text;
}
