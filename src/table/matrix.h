// A grid of text cells with a fixed row capacity `x` (header row included)
// and `y` columns. Only a prefix of the rows is stored: every row at or past
// stored_rows() is empty, so a large capacity costs nothing until written.
// Indexes outside the grid are programming errors and stop the program.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "table/cell.h"
#include "table/cell_store.h"

class Matrix {
 public:
  Matrix() = default;
  // A grid of x rows and y columns, every cell empty.
  Matrix(int32_t x, int32_t y);

  int32_t get_x() const { return x; }
  int32_t get_y() const { return y; }
  // Store a dimension; the cells are rebuilt only by allocate().
  void set_x(int32_t rows) { x = rows; }
  void set_y(int32_t columns) { y = columns; }
  // Makes every cell of the current x by y grid empty.
  void allocate();
  // Raises the row capacity to at least `rows`, keeping every cell.
  void ensure_rows(int32_t rows) { x = rows > x ? rows : x; }
  // Sets both dimensions, then allocates.
  void set_size(int32_t rows, int32_t columns);

  // Guarded writable access; stores the rows up to i if needed.
  Cell& at(int32_t i, int32_t j);
  // Guarded read access; an unstored row reads as empty. The text stays
  // valid until the cell is overwritten or the grid changes size.
  std::string_view get(int32_t i, int32_t j) const;

  // Empties every row from `rows` on.
  void truncate_rows(int32_t rows);
  // Rows from this index on are known to be empty.
  int32_t stored_rows() const { return stored; }
  // The index of the first row whose column-0 cell is empty, or x.
  int32_t used_rows() const;
  // Row i becomes `texts` (exactly y of them), storing rows up to i.
  template <typename Texts>
  void put_row(int32_t i, const Texts& texts) {
    check(i, 0);
    store_through(i);
    for (int32_t j = 0; j < y; ++j) cells[index(i, j)] = std::string_view(texts[j]);
  }
  // Copies `count` cells starting at src_column of row src_row of `from`
  // into row i from column j on.
  void copy_cells(int32_t i, int32_t j, const Matrix& from, int32_t src_row,
                  int32_t src_column, int32_t count);

  // Console form: the used rows, every cell followed by a tab.
  void print(std::ostream& out) const;
  // Text form: "(" header ")" then one comma-separated line per used row.
  void print_to(std::ostream& out) const;

 private:
  void check(int32_t i, int32_t j) const;
  size_t index(int32_t i, int32_t j) const {
    return static_cast<size_t>(i) * static_cast<size_t>(y) + static_cast<size_t>(j);
  }
  void store_through(int32_t i);

  int32_t x = 0;
  int32_t y = 0;
  int32_t stored = 0;
  CellStore cells;
};
