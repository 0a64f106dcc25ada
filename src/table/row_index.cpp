#include "table/row_index.h"

#include <bit>
#include <functional>
#include <utility>

void read_key(const Matrix& grid, int32_t row, const std::vector<int32_t>& columns,
              RowKey& key) {
  key.clear();
  for (int32_t column : columns) {
    key.push_back(column < grid.get_y() ? std::string_view(grid.get(row, column))
                                        : std::string_view());
  }
}

std::vector<int32_t> rows_with_cells(const Matrix& grid, const std::vector<int32_t>& columns) {
  std::vector<int32_t> rows;
  const int32_t end = grid.stored_end();
  for (int32_t i = 1; i < end; ++i) {
    bool full = true;
    for (int32_t column : columns) full = full && !grid.get(i, column).empty();
    if (full) rows.push_back(i);
  }
  return rows;
}

RowIndex::RowIndex(const Matrix& grid, std::vector<int32_t> key_columns,
                   const std::vector<int32_t>& rows)
    : grid(grid), key_columns(std::move(key_columns)) {
  std::vector<uint64_t, BlockAllocator<uint64_t>> hashes;
  hashes.reserve(rows.size());
  RowKey key;
  for (int32_t row : rows) {
    read_key(grid, row, this->key_columns, key);
    hashes.push_back(hash_key(key));
  }
  const size_t buckets = std::bit_ceil(rows.size() + 1);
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
    entries[--starts[hashes[k] & mask]] = {tag_of(hashes[k]), rows[k]};
  }
}

uint64_t RowIndex::hash_key(const RowKey& key) {
  uint64_t hash = 0x9e3779b97f4a7c15u;
  for (std::string_view cell : key) {
    hash ^= std::hash<std::string_view>{}(cell) + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
  }
  return hash;
}

bool RowIndex::holds(uint32_t k, uint32_t tag, const RowKey& key) const {
  if (entries[k].tag != tag) return false;
  for (size_t c = 0; c < key.size(); ++c) {
    if (grid.get(entries[k].row, key_columns[c]) != key[c]) return false;
  }
  return true;
}
