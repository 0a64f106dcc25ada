#include "table/row_range.h"

#include <algorithm>

int32_t data_rows_end(const Matrix& grid) {
  if (grid.get_y() == 0) return 1;
  const int32_t stored_end = stored_rows_end(grid);
  for (int32_t i = 1; i < stored_end; ++i) {
    if (grid.get(i, 0).empty()) return i;
  }
  // Row stored_end, if it exists, is unstored and so empty.
  return std::max(1, stored_end);
}

int32_t stored_rows_end(const Matrix& grid) {
  return std::min(grid.stored_rows(), grid.get_x());
}

bool rows_equal(const Matrix& grid, int32_t i, const Matrix& from, int32_t row) {
  for (int32_t j = 0; j < grid.get_y(); ++j) {
    const std::string_view cell = j < from.get_y() ? from.get(row, j) : std::string_view();
    if (grid.get(i, j) != cell) return false;
  }
  return true;
}
