#include "table/row_equality.h"

bool rows_equal(const Matrix& grid, int32_t i, const Matrix& from, int32_t row) {
  for (int32_t j = 0; j < grid.get_y(); ++j) {
    const std::string_view cell = j < from.get_y() ? from.get(row, j) : std::string_view();
    if (grid.get(i, j) != cell) return false;
  }
  return true;
}
