// The rows of one grid by content, for merges that must not add a row the
// grid already holds. It is kept up to date as rows are appended, so a
// sequence of merges into one table costs time in proportion to the rows
// merged, not to the size of the table each time. It indexes the stored rows
// from 1 on whose column-0 cell is not empty: no other row can equal a data row.
#pragma once

#include <cstdint>
#include <vector>

#include "table/matrix.h"

class RowSet {
 public:
  // Indexes the rows of `grid`, which must outlive the set.
  explicit RowSet(const Matrix& grid);

  // Whether the grid holds row `row` of `from`, read as wide as the grid
  // (missing cells read as empty); a wider row is never held.
  bool contains(const Matrix& from, int32_t row) const;
  // Adds row `row` of the grid, unless an equal row is held already.
  void insert(int32_t row);
  // Forgets every row and indexes the grid anew.
  void rebuild();
  // The number of distinct rows held.
  size_t size() const { return count; }

 private:
  // Open addressing with linear probing: a slot holds a row's hash and its
  // number, or kEmpty.
  struct Slot {
    uint64_t hash;
    int32_t row;
  };
  static constexpr int32_t kEmpty = -1;

  void place(uint64_t hash, int32_t row);
  void grow();

  const Matrix& grid;
  std::vector<Slot> slots;
  size_t count = 0;
};
