#include "table/row_index.h"

#include <algorithm>
#include <bit>
#include <utility>

void read_key(const Matrix& grid, int32_t row, const std::vector<int32_t>& columns, RowKey& key) {
  key.clear();
  for (int32_t column : columns)
    key.push_back(column < grid.get_y() ? &grid.cell_at(row, column) : &Matrix::empty_cell());
}

std::vector<int32_t> rows_with_cells(const Matrix& grid, const std::vector<int32_t>& columns, int32_t begin,
                                     int32_t end) {
  std::vector<int32_t> rows;
  for (int32_t i = begin; i < end; ++i) {
    bool full = true;
    for (int32_t column : columns) full = full && !grid.cell_at(i, column).empty();
    if (full) rows.push_back(i);
  }
  return rows;
}

std::vector<int32_t> rows_with_cells(const Matrix& grid, const std::vector<int32_t>& columns) {
  return rows_with_cells(grid, columns, 1, grid.stored_end());
}

RowIndex::RowIndex(const Matrix& grid, std::vector<int32_t> key_columns, const std::vector<int32_t>& rows,
                   size_t rows_per_bucket)
    : grid(grid), key_columns(std::move(key_columns)) {
  std::vector<uint64_t, BlockAllocator<uint64_t>> hashes;
  hashes.reserve(rows.size());
  RowKey key;
  for (int32_t row : rows) {
    read_key(grid, row, this->key_columns, key);
    hashes.push_back(hash_key(key));
  }
  const size_t buckets = std::bit_ceil(rows.size() / std::max<size_t>(rows_per_bucket, 1) + 1);
  mask = buckets - 1;
  // Each bucket's count, summed up to its end; placing the rows from the
  // last down then leaves starts[b] at the bucket's first entry, and each
  // bucket's rows in ascending order. Buckets are fetched ahead, as in
  // for_each_pair.
  starts.assign(buckets + 1, 0);
  constexpr size_t kAhead = 16;
  for (size_t k = 0; k < hashes.size(); ++k) {
    if (k + kAhead < hashes.size()) __builtin_prefetch(&starts[hashes[k + kAhead] & mask]);
    ++starts[hashes[k] & mask];
  }
  for (size_t b = 1; b < buckets; ++b) starts[b] += starts[b - 1];
  starts[buckets] = static_cast<uint32_t>(rows.size());
  entries.resize(rows.size());
  for (size_t k = rows.size(); k-- > 0;) {
    if (k >= kAhead) __builtin_prefetch(&starts[hashes[k - kAhead] & mask]);
    entries[--starts[hashes[k] & mask]] = {tag_of(hashes[k]), static_cast<uint32_t>(rows[k])};
  }
  mark_same_keys(key);
}

void RowIndex::mark_same_keys(RowKey& key) {
  // Only a bucket of many entries holds many rows of one key: in a small
  // one, a look-up compares every entry at little cost, and marking would
  // read rows at random for nothing. The entry before with the same tag is
  // near; one further back is left unmarked, and so compared.
  constexpr uint32_t kLookBack = 8;
  for (size_t b = 0; b + 1 < starts.size(); ++b) {
    if (starts[b + 1] - starts[b] <= kLookBack) continue;
    for (uint32_t k = starts[b] + 1; k < starts[b + 1]; ++k) {
      // The rows of a bucket lie scattered over the grid: each is fetched a
      // few entries ahead, so the waits on memory overlap.
      if (k + kStage < starts[b + 1]) __builtin_prefetch(grid.location(entries[k + kStage].row(), key_columns[0]));
      const uint32_t stop = k - starts[b] > kLookBack ? k - kLookBack : starts[b];
      for (uint32_t before = k; before-- > stop;) {
        if (entries[before].tag != entries[k].tag) continue;
        read_key(grid, entries[before].row(), key_columns, key);
        if (holds(entries[k].row(), key)) entries[k].marked_row |= kSameKey;
        break;
      }
    }
  }
}

uint64_t RowIndex::hash_key(const RowKey& key) {
  uint64_t hash = 0;
  for (const Cell* cell : key) hash = (hash + cell->hash()) * 0x9e3779b97f4a7c15ull;
  return hash;
}

bool RowIndex::holds(int32_t row, const RowKey& key) const {
  for (size_t c = 0; c < key.size(); ++c) {
    const Cell& cell = key_columns[c] < grid.get_y() ? grid.cell_at(row, key_columns[c]) : Matrix::empty_cell();
    if (!(cell == *key[c])) return false;
  }
  return true;
}
