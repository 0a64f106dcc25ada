/*
 * Compares two rows cell by cell, stopping at the first difference.
 */
#include "table/row_equality.h"

bool rows_equal(const Matrix& grid, int32_t i, const Matrix& from, int32_t row) {
  // Cells of `from` past the width of `grid` are never compared.
  for (int32_t j = 0; j < grid.get_y(); ++j) {
    const Cell& cell = j < from.get_y() ? from.cell_at(row, j) : Matrix::empty_cell();
    if (!(grid.cell_at(i, j) == cell)) return false;
  }
  return true;
}
