// A hash index over chosen rows of a grid, keyed on the cells of chosen
// columns. A look-up costs time in proportion to the rows it returns, and it
// returns them in ascending row order: that keeps the hashed join in the
// order of the nested row loops it replaces.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "table/large_block.h"
#include "table/matrix.h"

// The cells of one row in a chosen order of columns.
using RowKey = std::vector<const Cell*>;

// Fills `key` with the cells of `row` in `columns`; a column the grid lacks
// reads as an empty cell.
void read_key(const Matrix& grid, int32_t row, const std::vector<int32_t>& columns, RowKey& key);

// The rows from `begin` to `end` - 1 whose cells in `columns` are all
// non-empty.
std::vector<int32_t> rows_with_cells(const Matrix& grid, const std::vector<int32_t>& columns, int32_t begin,
                                     int32_t end);
// The same over the stored rows from 1 on.
std::vector<int32_t> rows_with_cells(const Matrix& grid, const std::vector<int32_t>& columns);

class RowIndex {
 public:
  // Indexes `rows` (ascending) of `grid` on `key_columns`; the grid must
  // outlive the index unchanged. A bucket per `rows_per_bucket` rows: an
  // index kept long, over keys that repeat, costs less memory with more.
  RowIndex(const Matrix& grid, std::vector<int32_t> key_columns, const std::vector<int32_t>& rows,
           size_t rows_per_bucket = 1);

  // Calls visit(i, row) for each row i from 1 to end - 1 of `probe` and each
  // indexed row holding its cells in `probe_columns`: in ascending order of
  // i, then of row.
  template <typename Visit>
  void for_each_pair(const Matrix& probe, const std::vector<int32_t>& probe_columns, int32_t end, Visit&& visit) const;
  // The key columns.
  const std::vector<int32_t>& columns() const { return key_columns; }

 private:
  // One indexed row: the high half of its key's hash (the low bits chose
  // its bucket) and its number. The entries of a bucket sit together in
  // ascending row order, so a look-up reads one run of memory per bucket.
  // An entry whose key is that of the bucket's last entry before it with the
  // same tag is marked: a look-up then knows the answer without reading the
  // row, so many rows of one key cost no comparison each.
  struct Entry {
    uint32_t tag;
    uint32_t marked_row;  // the row, and kSameKey when marked
    int32_t row() const { return static_cast<int32_t>(marked_row & ~kSameKey); }
    bool same_key() const { return (marked_row & kSameKey) != 0; }
  };
  static constexpr uint32_t kSameKey = uint32_t{1} << 31;
  // A probe row on its way through for_each_pair: its hash, then the
  // entries of its bucket, then the first of them with its tag.
  struct Probe {
    uint64_t hash;
    uint32_t first;
    uint32_t end;
  };
  // How many rows apart the stages of for_each_pair work.
  static constexpr int32_t kStage = 8;
  static constexpr int32_t kRing = 8 * kStage;

  static uint64_t hash_key(const RowKey& key);
  static uint32_t tag_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  // Marks each entry whose key is that of the last entry before it in its
  // bucket with the same tag, looking a few entries back.
  void mark_same_keys(RowKey& key);
  // Sets [first, end) to the entries of the probe's bucket.
  void find_bucket(Probe& probe) const {
    const size_t bucket = probe.hash & mask;
    probe.first = starts[bucket];
    probe.end = starts[bucket + 1];
  }
  // Moves `first` to the bucket's first entry with the probe's tag, or to end.
  void skip_to_tag(Probe& probe) const {
    while (probe.first < probe.end && entries[probe.first].tag != tag_of(probe.hash)) ++probe.first;
  }
  // Whether indexed row `row` holds the cells of `key`.
  bool holds(int32_t row, const RowKey& key) const;
  template <typename Visit>
  void visit_matches(const Probe& probe, const RowKey& key, Visit&& visit) const {
    const uint32_t tag = tag_of(probe.hash);
    bool last = false;  // whether the last entry with the tag held the key
    for (uint32_t k = probe.first; k < probe.end; ++k) {
      // The rows of a warm key lie scattered over the grid: each is fetched
      // a few entries ahead, so the visits' waits on memory overlap.
      if (k + kStage < probe.end && entries[k + kStage].tag == tag) {
        __builtin_prefetch(grid.location(entries[k + kStage].row(), key_columns[0]));
      }
      const Entry& entry = entries[k];
      if (entry.tag != tag) continue;
      if (!entry.same_key()) last = holds(entry.row(), key);
      if (last) visit(entry.row());
    }
  }

  const Matrix& grid;
  std::vector<int32_t> key_columns;
  // The entries of bucket b are entries[starts[b]] to entries[starts[b + 1] - 1];
  // row numbers are 31-bit, so their count fits 32 bits.
  std::vector<uint32_t, BlockAllocator<uint32_t>> starts;
  std::vector<Entry, BlockAllocator<Entry>> entries;
  uint64_t mask = 0;
};

template <typename Visit>
void RowIndex::for_each_pair(const Matrix& probe, const std::vector<int32_t>& probe_columns, int32_t end,
                             Visit&& visit) const {
  // A look-up waits on memory for its probe row (a view's rows lie
  // scattered) and the text of its key when that is long, for its bucket's
  // bounds, for the bucket's entries, then for the indexed row and its key's
  // text. The first stage below fetches the probe's key cell 2 kStage rows
  // ahead and its text kStage rows ahead, hashes the key and starts fetching
  // the bounds; each later stage reads what the one before fetched, kStage
  // rows before, and starts the next fetch; the last compares and visits. So
  // the waits of many rows overlap.
  Probe ring[kRing];
  RowKey key;
  const int32_t first_column = probe_columns[0];
  const bool has_first_column = first_column < probe.get_y();
  for (int32_t i = 1; i < end + 4 * kStage; ++i) {
    if (i < end) {
      if (has_first_column) {
        __builtin_prefetch(probe.location(i + 2 * kStage, first_column));
        if (i + kStage < end) probe.cell_at(i + kStage, first_column).prefetch_text();
      }
      read_key(probe, i, probe_columns, key);
      const uint64_t hash = hash_key(key);
      ring[i % kRing] = {hash, 0, 0};
      __builtin_prefetch(&starts[hash & mask]);
    }
    if (const int32_t k = i - kStage; k >= 1 && k < end) {
      Probe& ahead = ring[k % kRing];
      find_bucket(ahead);
      if (ahead.first < ahead.end) __builtin_prefetch(&entries[ahead.first]);
    }
    if (const int32_t k = i - 2 * kStage; k >= 1 && k < end) {
      Probe& ahead = ring[k % kRing];
      skip_to_tag(ahead);
      if (ahead.first < ahead.end) __builtin_prefetch(grid.location(entries[ahead.first].row(), key_columns[0]));
    }
    if (const int32_t k = i - 3 * kStage; k >= 1 && k < end) {
      const Probe& ahead = ring[k % kRing];
      if (ahead.first < ahead.end && key_columns[0] < grid.get_y()) {
        grid.cell_at(entries[ahead.first].row(), key_columns[0]).prefetch_text();
      }
    }
    if (const int32_t k = i - 4 * kStage; k >= 1 && k < end) {
      read_key(probe, k, probe_columns, key);
      visit_matches(ring[k % kRing], key, [&visit, k](int32_t row) { visit(k, row); });
    }
  }
}

// An index in parts, each a RowIndex of the same grid on the same columns
// over later rows than the part before it: together they index what one
// index over all their rows would. Empty for none.
using RowIndexParts = std::span<const RowIndex* const>;
