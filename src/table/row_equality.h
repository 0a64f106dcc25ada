// Whether two rows hold the same texts, when the rows may come from grids of
// different widths: a cell past a grid's last column reads as empty, as an
// unstored cell does.
#pragma once

#include <cstdint>

#include "table/matrix.h"

// Whether row i of `grid` equals row `row` of `from`, read as wide as `grid`:
// cells `from` lacks read as empty.
bool rows_equal(const Matrix& grid, int32_t i, const Matrix& from, int32_t row);
