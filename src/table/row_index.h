// A hash index over chosen rows of a grid, keyed on the cells of chosen
// columns. A look-up costs time in proportion to the rows it returns, and it
// returns them in ascending row order: that keeps the hashed join and union
// in the order of the nested row loops they replace.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "table/matrix.h"

// The cells of one row in a chosen order of columns.
using RowKey = std::vector<std::string_view>;

// Fills `key` with the cells of `row` in `columns`; a column the grid lacks
// reads as an empty cell.
void read_key(const Matrix& grid, int32_t row, const std::vector<int32_t>& columns,
              RowKey& key);

// The stored rows from 1 on whose cells in `columns` are all non-empty.
std::vector<int32_t> rows_with_cells(const Matrix& grid, const std::vector<int32_t>& columns);

class RowIndex {
 public:
  // Indexes `rows` (ascending) of `grid` on `key_columns`; the grid must
  // outlive the index unchanged.
  RowIndex(const Matrix& grid, std::vector<int32_t> key_columns, const std::vector<int32_t>& rows);

  // Whether some indexed row holds exactly the cells of `key`.
  bool contains(const RowKey& key) const;

  // Calls visit(row) for each indexed row holding the cells of `key`, in
  // ascending row order.
  template <typename Visit>
  void for_each_match(const RowKey& key, Visit&& visit) const {
    const uint64_t hash = hash_key(key);
    for (int32_t entry = find_from(heads[hash & mask], hash, key); entry != kNone;
         entry = find_from(entries[entry].next, hash, key)) {
      visit(entries[entry].row);
    }
  }

 private:
  static constexpr int32_t kNone = -1;

  // One indexed row; an entry's fields sit together so that a look-up
  // touches one place per candidate.
  struct Entry {
    uint64_t hash;
    int32_t row;
    int32_t next;  // The next entry of the same bucket, a later row.
  };

  static uint64_t hash_key(const RowKey& key);
  // The first entry along the chain from `entry` that holds `key`, or kNone.
  int32_t find_from(int32_t entry, uint64_t hash, const RowKey& key) const;

  const Matrix& grid;
  std::vector<int32_t> key_columns;
  std::vector<Entry> entries;
  // The first entry of each bucket's chain.
  std::vector<int32_t> heads;
  uint64_t mask = 0;
};
