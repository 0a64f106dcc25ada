#include "text/edit_distance.h"

#include <algorithm>
#include <array>

int bounded_edit_distance(std::string_view a, std::string_view b, int bound) {
  const int beyond = bound + 1;
  // A common prefix or suffix changes no distance; most names differ from a
  // near one in a few bytes only.
  while (!a.empty() && !b.empty() && a.front() == b.front()) {
    a.remove_prefix(1);
    b.remove_prefix(1);
  }
  while (!a.empty() && !b.empty() && a.back() == b.back()) {
    a.remove_suffix(1);
    b.remove_suffix(1);
  }
  if (a.size() > b.size()) std::swap(a, b);
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  if (m - n > bound) return beyond;
  // Band cell k of row i is the distance between a's first i bytes and b's
  // first j = i + k - bound bytes; cells outside the table or the band read
  // as beyond.
  const int width = 2 * bound + 1;
  std::array<int, 2 * kMaxEditBound + 1> previous{}, current{};
  for (int k = 0; k < width; ++k) previous[k] = k >= bound ? k - bound : beyond;
  for (int i = 1; i <= n; ++i) {
    int row_best = beyond;
    for (int k = 0; k < width; ++k) {
      const int j = i + k - bound;
      if (j < 0 || j > m) {
        current[k] = beyond;
      } else if (j == 0) {
        current[k] = std::min(i, beyond);
      } else {
        const int substitute = previous[k] + (a[i - 1] != b[j - 1]);
        const int remove = (k + 1 < width ? previous[k + 1] : beyond) + 1;
        const int insert = (k > 0 ? current[k - 1] : beyond) + 1;
        current[k] = std::min({substitute, remove, insert, beyond});
      }
      row_best = std::min(row_best, current[k]);
    }
    if (row_best > bound) return beyond;
    std::swap(previous, current);
  }
  return previous[m - n + bound];
}
