#include "text/edit_distance.h"

#include <algorithm>
#include <vector>

int bounded_edit_distance(std::string_view a, std::string_view b, int bound) {
  const int beyond = bound + 1;
  if (a.size() > b.size()) std::swap(a, b);
  const int n = static_cast<int>(a.size());
  const int m = static_cast<int>(b.size());
  if (m - n > bound) return beyond;
  // Row i holds the distances between a's first i bytes and b's first j
  // bytes. Only the band |i - j| <= bound can stay within the bound; the
  // cells just outside it read as beyond, the others are never read.
  std::vector<int> previous(m + 2, beyond), current(m + 2, beyond);
  for (int j = 0; j <= std::min(m, bound); ++j) previous[j] = j;
  for (int i = 1; i <= n; ++i) {
    const int first = std::max(1, i - bound);
    const int last = std::min(m, i + bound);
    current[first - 1] = first == 1 && i <= bound ? i : beyond;
    int row_best = current[first - 1];
    for (int j = first; j <= last; ++j) {
      const int substitute = previous[j - 1] + (a[i - 1] != b[j - 1]);
      current[j] = std::min({substitute, previous[j] + 1, current[j - 1] + 1, beyond});
      row_best = std::min(row_best, current[j]);
    }
    current[last + 1] = beyond;
    if (row_best > bound) return beyond;
    std::swap(previous, current);
  }
  return previous[m];
}
