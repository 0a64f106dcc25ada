// A hash index over chosen rows of a grid, keyed on the cells of chosen
// columns. A look-up costs time in proportion to the rows it returns, and it
// returns them in ascending row order: that keeps the hashed join in the
// order of the nested row loops it replaces.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "table/large_block.h"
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

  // Calls visit(i, row) for each row i from 1 to end - 1 of `probe` and each
  // indexed row holding its cells in `probe_columns`: in ascending order of
  // i, then of row.
  template <typename Visit>
  void for_each_pair(const Matrix& probe, const std::vector<int32_t>& probe_columns, int32_t end,
                     Visit&& visit) const;

 private:
  static constexpr int32_t kNone = -1;

  // One indexed row. Each bucket holds the first entry of its chain itself,
  // so that a look-up whose bucket has one row waits on memory once before
  // it reads the row.
  struct Entry {
    uint64_t hash;
    int32_t row;   // kNone in an empty bucket
    int32_t next;  // The next entry of the chain in `overflow`, a later row.
  };
  // A probe row on its way through for_each_pair: its hash, then the first
  // entry of its chain with that hash.
  struct Probe {
    uint64_t hash;
    const Entry* entry;
  };
  // How many rows apart the stages of for_each_pair work.
  static constexpr int32_t kStage = 8;
  static constexpr int32_t kRing = 4 * kStage;

  static uint64_t hash_key(const RowKey& key);
  void insert(uint64_t hash, int32_t row);
  const Entry* next_of(const Entry& entry) const {
    return entry.next == kNone ? nullptr : &overflow[static_cast<size_t>(entry.next)];
  }
  // The first entry of the chain of `hash` whose hash is `hash`, or null.
  const Entry* first_with_hash(uint64_t hash) const {
    const Entry& bucket = buckets[hash & mask];
    const Entry* entry = bucket.row == kNone ? nullptr : &bucket;
    while (entry && entry->hash != hash) entry = next_of(*entry);
    return entry;
  }
  // The first entry along the chain from `entry` that holds `key`, or null.
  const Entry* find_from(const Entry* entry, uint64_t hash, const RowKey& key) const;
  template <typename Visit>
  void visit_chain(const Entry* entry, uint64_t hash, const RowKey& key, Visit&& visit) const {
    for (entry = find_from(entry, hash, key); entry; entry = find_from(next_of(*entry), hash, key)) {
      visit(entry->row);
    }
  }

  const Matrix& grid;
  std::vector<int32_t> key_columns;
  std::vector<Entry, BlockAllocator<Entry>> buckets;
  std::vector<Entry, BlockAllocator<Entry>> overflow;
  uint64_t mask = 0;
};

template <typename Visit>
void RowIndex::for_each_pair(const Matrix& probe, const std::vector<int32_t>& probe_columns,
                             int32_t end, Visit&& visit) const {
  // A look-up waits on memory for its probe row (a view's rows lie
  // scattered), for its bucket, then for the indexed row. The first stage
  // below fetches the probe row kStage rows ahead, and starts fetching a
  // bucket kStage rows before the second reads it and starts fetching the
  // indexed row, kStage rows before the last stage compares and visits it;
  // so the waits of many rows overlap.
  Probe ring[kRing];
  RowKey key;
  for (int32_t i = 1; i < end + 2 * kStage; ++i) {
    if (i < end) {
      __builtin_prefetch(probe.location(i + kStage, probe_columns[0]));
      read_key(probe, i, probe_columns, key);
      const uint64_t hash = hash_key(key);
      ring[i % kRing] = {hash, nullptr};
      __builtin_prefetch(&buckets[hash & mask]);
    }
    if (const int32_t k = i - kStage; k >= 1 && k < end) {
      Probe& ahead = ring[k % kRing];
      ahead.entry = first_with_hash(ahead.hash);
      if (ahead.entry) __builtin_prefetch(grid.location(ahead.entry->row, key_columns[0]));
    }
    if (const int32_t k = i - 2 * kStage; k >= 1 && k < end) {
      read_key(probe, k, probe_columns, key);
      visit_chain(ring[k % kRing].entry, ring[k % kRing].hash, key, [&visit, k](int32_t row) { visit(k, row); });
    }
  }
}
