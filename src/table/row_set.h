// The rows of one grid by content, for merges that must not add a row the
// grid already holds. It is kept up to date as rows are appended, so a
// sequence of merges into one table costs time in proportion to the rows
// merged, not to the size of the table each time. It indexes the stored rows
// from 1 on whose column-0 cell is not empty: no other row can equal a data row.
// A set made empty holds only the rows inserted into it, read in their first
// cells, for dropping repeats among chosen rows.
// While the grid is a view of a store, the set also marks the store rows its
// rows read: a row of a grid that reads the same store alike and names a
// marked store row is held without a look-up, which spares merges of many
// selections of one table most of their look-ups.
#pragma once

#include <cstdint>
#include <vector>

#include "table/large_block.h"
#include "table/matrix.h"

class RowSet {
 public:
  // Indexes the rows of `grid`, which must outlive the set.
  explicit RowSet(const Matrix& grid);
  // An empty set of rows of `grid`, which must outlive it, read in their
  // first `width` cells; rows enter it through insert().
  RowSet(const Matrix& grid, int32_t width);

  // Whether the grid holds row `row` of `from`, read as wide as the grid
  // (missing cells read as empty); a wider row is never held.
  bool contains(const Matrix& from, int32_t row) const;
  // Calls visit(row, hash) for each row from 1 to end - 1 of `from` that
  // contains() does not find, in ascending order; `hash` is the row's hash,
  // for insert(). Those rows must be data rows (non-empty in column 0).
  template <typename Visit>
  void for_each_absent(const Matrix& from, int32_t end, Visit&& visit) const;
  // Adds row `row` of the grid, unless an equal row is held already;
  // returns whether it was added.
  bool insert(int32_t row) { return insert(row, hash_of(grid, row)); }
  // The same, for a row whose hash for_each_absent() gave.
  bool insert(int32_t row, uint64_t hash);
  // Inserts rows first, first + 1, ... of the grid, whose hashes are
  // `hashes` (from for_each_absent()), in that order.
  void insert_rows(int32_t first, const std::vector<uint64_t>& hashes);
  // Inserts rows first to end - 1 of the grid, which must be data rows that
  // the set does not hold, none equal to another.
  void insert_new_rows(int32_t first, int32_t end);
  // Makes room for `rows` more rows, so that inserting them grows the set
  // at most once.
  void reserve(size_t rows);
  // Forgets every row and indexes the grid anew.
  void rebuild();
  // The number of distinct rows held.
  size_t size() const { return count; }
  // The width of the rows held: the grid's, or the one a set made empty
  // was given.
  int32_t width() const { return compared; }

  // The hash of a row of the cells that `cells` points at, width() of them:
  // what hash_of gives an equal row, so a row not yet written can be looked
  // up.
  uint64_t hash_cells(const Cell* const* cells) const {
    // Two cells, the usual width of a recursive table, without the loop:
    // the same value, the two cells' hashes taken side by side.
    if (compared == 2) return (cells[0]->hash() * kHashFactor + cells[1]->hash()) * kHashFactor;
    return hash_row(cells);
  }
  // Whether the grid holds a row of those cells, whose hash is `hash`.
  bool holds_cells(const Cell* const* cells, uint64_t hash) const;
  // The same look-up in three steps, while the set does not change:
  // start_lookup fetches the row's first slot, locate finds its first
  // candidate there and fetches that row, and holds_cells answers. Taken a
  // few rows apart, the look-ups of many rows wait on memory together.
  struct Lookup {
    uint64_t hash;
    size_t slot;
  };
  Lookup start_lookup(uint64_t hash) const {
    fetch_home(hash);
    return {hash, 0};
  }
  void locate(Lookup& lookup) const {
    lookup.slot = first_candidate(tag_of(lookup.hash));
    __builtin_prefetch(grid.location(slots[lookup.slot].row, 0));
  }
  bool holds_cells(const Cell* const* cells, const Lookup& lookup) const {
    const uint32_t tag = tag_of(lookup.hash);
    const size_t mask = slots.size() - 1;
    for (size_t k = lookup.slot; slots[k].row != kEmpty; k = (k + 1) & mask) {
      if (slots[k].tag == tag && row_holds(slots[k].row, cells)) return true;
    }
    return false;
  }
  // Adds row `row` of the grid, whose hash is `hash`, known not to be held.
  void insert_absent(int32_t row, uint64_t hash);

 private:
  // Open addressing with linear probing: a slot holds the high half of a
  // row's hash, which also chooses the slot, and the row's number, or kEmpty.
  struct Slot {
    uint32_t tag;
    int32_t row;
  };
  static constexpr int32_t kEmpty = -1;
  // A new set's slots: few, as a table of a long chain of rules holds a
  // row or two, and a set that grows doubles them at little cost.
  static constexpr size_t kFewestSlots = 2;

  // How many rows apart the stages of for_each_absent work.
  static constexpr int32_t kStage = 8;
  static constexpr int32_t kRing = 4 * kStage;

  static uint32_t tag_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  // The hash of row `row` of `from`, read in width() cells.
  uint64_t hash_of(const Matrix& from, int32_t row) const;
  size_t home_of(uint32_t tag) const { return tag & (slots.size() - 1); }
  // Starts fetching the slot where the probe sequence of a row of this hash
  // begins, for a look-up or an insert a few rows later.
  void fetch_home(uint64_t hash) const { __builtin_prefetch(&slots[home_of(tag_of(hash))]); }
  // The first slot along the probe sequence of `tag` that is empty or holds
  // that tag.
  size_t first_candidate(uint32_t tag) const;
  // Whether the probe sequence from `slot` on holds row `row` of `from`.
  bool holds(size_t slot, uint32_t tag, const Matrix& from, int32_t row) const;
  void place(uint32_t tag, int32_t row);
  // Inserts rows row_of(0) to row_of(rows - 1), of hashes hash_of_row(0)
  // on, after room for them all is made: with kCompare each unless an equal
  // row is held, else each as a row known not to be held. Each row's slot
  // is fetched a few rows ahead, so the waits on memory overlap.
  template <bool kCompare, typename RowOf, typename HashOf>
  void insert_each(size_t rows, RowOf row_of, HashOf hash_of_row);
  // Doubles the slots until `rows` rows fill at most three quarters of them. When
  // memory runs out, the set keeps its rows, unless it runs out again while
  // they are put back: the set may then only be destroyed.
  void grow_for(size_t rows);
  // Slots from this many on are large blocks of their own (large_block.h).
  static constexpr size_t kLargeSlots = (size_t{2} << 20) / sizeof(Slot);
  // grow_for() to `size` slots for a set of kLargeSlots or more.
  void regrow_large(size_t size);
  // Places the rows whose bits are set in `held` into `size` empty slots.
  void place_all(const std::vector<uint64_t>& held, size_t size);

  // Whether row `row` of the grid equals row `other` of `from`, read in
  // width() cells.
  bool rows_equal(int32_t row, const Matrix& from, int32_t other) const;
  // Whether row `row` of the grid holds the cells of `cells`.
  bool row_holds(int32_t row, const Cell* const* cells) const {
    if (compared != 2) return row_holds_any(row, cells);
    const Cell* two[2];
    grid.read_row(row, two, 2);
    return *two[0] == *cells[0] && *two[1] == *cells[1];
  }
  // row_holds() and hash_cells() at any width.
  bool row_holds_any(int32_t row, const Cell* const* cells) const;
  uint64_t hash_row(const Cell* const* cells) const;
  // Each cell's hash is added in and multiplied up, so that the bits of
  // every cell so far reach the high half, where slots and tags come from.
  static constexpr uint64_t kHashFactor = 0x9e3779b97f4a7c15ull;
  // Marks the store row that row `row` of the grid reads, starting the
  // marks afresh when the grid reads another store than the marked one.
  void mark_store_row(int32_t row);
  // Whether row `row` of `from` reads a marked store row of the grid's store.
  bool marked(const Matrix& from, int32_t row) const {
    const size_t k = from.store_row(row);
    return k / 64 < store_marks.size() && (store_marks[k / 64] >> (k % 64) & 1) != 0;
  }

  const Matrix& grid;
  int32_t compared;  // the cells of a row that the set reads
  std::vector<Slot, BlockAllocator<Slot>> slots;
  size_t count = 0;
  // The cells of the two rows being hashed or compared, located once: the
  // grid's row in the first half, the other in the second, in one block.
  mutable std::vector<const Cell*> scratch;
  const Cell** theirs() const { return scratch.data() + compared; }
  // One bit per row of `marked_store`, for the store rows the grid's rows
  // read; always some of them, perhaps not all.
  std::vector<uint64_t> store_marks;
  const CellStore* marked_store = nullptr;
};

template <typename Visit>
void RowSet::for_each_absent(const Matrix& from, int32_t end, Visit&& visit) const {
  // A look-up waits on memory for its row of `from` (a view's rows lie
  // scattered), for its slot, then for the row the slot names. The first
  // stage below fetches the row of `from` kStage rows ahead, and starts
  // fetching a slot kStage rows before the second reads it and starts
  // fetching the row it names, kStage rows before the last stage compares
  // it; so the waits of many rows overlap.
  // A row known held by its store row skips the stages.
  struct Probe {
    Lookup lookup;
    bool known;
  };
  const bool by_store_row = marked_store != nullptr && marked_store == grid.store() && grid.reads_store_like(from);
  Probe ring[kRing];
  for (int32_t i = 1; i < end + 2 * kStage; ++i) {
    if (i < end) {
      __builtin_prefetch(from.location(i + kStage, 0));
      if (by_store_row && marked(from, i)) {
        ring[i % kRing].known = true;
      } else {
        ring[i % kRing] = {start_lookup(hash_of(from, i)), false};
      }
    }
    if (const int32_t k = i - kStage; k >= 1 && k < end && !ring[k % kRing].known) locate(ring[k % kRing].lookup);
    if (const int32_t k = i - 2 * kStage; k >= 1 && k < end && !ring[k % kRing].known) {
      const Lookup& lookup = ring[k % kRing].lookup;
      if (!holds(lookup.slot, tag_of(lookup.hash), from, k)) visit(k, lookup.hash);
    }
  }
}
