// Where the relational operations find the rows they scan. Data rows start
// at row 1 and end at the first empty column-0 cell; rows past the stored
// prefix of a grid are known to be empty and are never visited one by one.
#pragma once

#include <cstdint>

#include "table/matrix.h"

// The first row from which every row of the grid reads as empty.
int32_t stored_rows_end(const Matrix& grid);
// Whether row i of `grid` equals row `row` of `from`, read as wide as `grid`:
// cells `from` lacks read as empty.
bool rows_equal(const Matrix& grid, int32_t i, const Matrix& from, int32_t row);
