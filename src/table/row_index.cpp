#include "table/row_index.h"

#include <bit>
#include <functional>
#include <utility>

#include "table/row_range.h"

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
  const int32_t end = stored_rows_end(grid);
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
  std::vector<uint64_t> hashes;
  hashes.reserve(rows.size());
  RowKey key;
  for (int32_t row : rows) {
    read_key(grid, row, this->key_columns, key);
    hashes.push_back(hash_key(key));
  }
  buckets.assign(std::bit_ceil(2 * rows.size() + 1), Entry{0, kNone, kNone});
  mask = buckets.size() - 1;
  overflow.reserve(rows.size());
  // Inserting in descending order leaves every chain ascending. The bucket
  // of a later insertion is fetched ahead, as in for_each_pair.
  constexpr size_t kAhead = 16;
  for (size_t k = rows.size(); k-- > 0;) {
    if (k >= kAhead) __builtin_prefetch(&buckets[hashes[k - kAhead] & mask]);
    insert(hashes[k], rows[k]);
  }
}

void RowIndex::insert(uint64_t hash, int32_t row) {
  Entry& bucket = buckets[hash & mask];
  int32_t next = kNone;
  if (bucket.row != kNone) {
    next = static_cast<int32_t>(overflow.size());
    overflow.push_back(bucket);
  }
  bucket = {hash, row, next};
}

uint64_t RowIndex::hash_key(const RowKey& key) {
  uint64_t hash = 0x9e3779b97f4a7c15u;
  for (std::string_view cell : key) {
    hash ^= std::hash<std::string_view>{}(cell) + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
  }
  return hash;
}

const RowIndex::Entry* RowIndex::find_from(const Entry* entry, uint64_t hash, const RowKey& key) const {
  for (; entry; entry = next_of(*entry)) {
    if (entry->hash != hash) continue;
    bool equal = true;
    for (size_t c = 0; c < key.size() && equal; ++c) {
      equal = grid.get(entry->row, key_columns[c]) == key[c];
    }
    if (equal) return entry;
  }
  return nullptr;
}
