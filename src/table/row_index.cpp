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
  entries.resize(rows.size());
  heads.assign(std::bit_ceil(2 * rows.size() + 1), kNone);
  mask = heads.size() - 1;
  RowKey key;
  // Pushing entries in descending order leaves every chain ascending.
  for (size_t entry = rows.size(); entry-- > 0;) {
    read_key(grid, rows[entry], this->key_columns, key);
    const uint64_t hash = hash_key(key);
    int32_t& head = heads[hash & mask];
    entries[entry] = {hash, rows[entry], head};
    head = static_cast<int32_t>(entry);
  }
}

bool RowIndex::contains(const RowKey& key) const {
  const uint64_t hash = hash_key(key);
  return find_from(heads[hash & mask], hash, key) != kNone;
}

uint64_t RowIndex::hash_key(const RowKey& key) {
  uint64_t hash = 0x9e3779b97f4a7c15u;
  for (std::string_view cell : key) {
    hash ^= std::hash<std::string_view>{}(cell) + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2);
  }
  return hash;
}

int32_t RowIndex::find_from(int32_t entry, uint64_t hash, const RowKey& key) const {
  for (; entry != kNone; entry = entries[entry].next) {
    if (entries[entry].hash != hash) continue;
    bool equal = true;
    for (size_t c = 0; c < key.size() && equal; ++c) {
      equal = grid.get(entries[entry].row, key_columns[c]) == key[c];
    }
    if (equal) return entry;
  }
  return kNone;
}
