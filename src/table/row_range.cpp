/*
 * Bounds row scans and compares rows as text views, cell by cell.
 */
#include "table/row_range.h"

#include <algorithm>

int32_t stored_rows_end(const Matrix& grid) {
  // The capacity caps the result, because get() stops the program on a row at or past it.
  return std::min(grid.stored_rows(), grid.get_x());
}

bool rows_equal(const Matrix& grid, int32_t i, const Matrix& from, int32_t row) {
  // Not symmetric: a wider `from` can match even with text in its extra columns.
  for (int32_t j = 0; j < grid.get_y(); ++j) {
    const std::string_view cell = j < from.get_y() ? from.get(row, j) : std::string_view();
    if (grid.get(i, j) != cell) return false;
  }
  return true;
}
