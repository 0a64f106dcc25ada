#include "table/row_set.h"

#include <algorithm>
#include <bit>

RowSet::RowSet(const Matrix& grid) : RowSet(grid, grid.get_y()) { rebuild(); }

RowSet::RowSet(const Matrix& grid, int32_t width)
    : grid(grid), compared(width), slots(kFewestSlots, Slot{0, kEmpty}), scratch(2 * static_cast<size_t>(width)) {}

void RowSet::rebuild() {
  slots.assign(kFewestSlots, Slot{0, kEmpty});
  count = 0;
  store_marks.clear();
  marked_store = nullptr;
  if (compared == 0) return;
  std::vector<int32_t> rows;
  std::vector<uint64_t> hashes;
  const int32_t end = grid.stored_end();
  for (int32_t i = 1; i < end; ++i) {
    if (grid.cell_at(i, 0).empty()) continue;
    rows.push_back(i);
    hashes.push_back(hash_of(grid, i));
  }
  insert_each<true>(
      rows.size(), [&rows](size_t k) { return rows[k]; }, [&hashes](size_t k) { return hashes[k]; });
}

void RowSet::insert_rows(int32_t first, const std::vector<uint64_t>& hashes) {
  insert_each<true>(
      hashes.size(), [first](size_t k) { return first + static_cast<int32_t>(k); },
      [&hashes](size_t k) { return hashes[k]; });
}

void RowSet::insert_new_rows(int32_t first, int32_t end) {
  if (end <= first) return;
  const auto row_of = [first](size_t k) { return first + static_cast<int32_t>(k); };
  insert_each<false>(static_cast<size_t>(end - first), row_of, [&](size_t k) { return hash_of(grid, row_of(k)); });
}

template <bool kCompare, typename RowOf, typename HashOf>
void RowSet::insert_each(size_t rows, RowOf row_of, HashOf hash_of_row) {
  reserve(rows);
  constexpr size_t kAhead = 16;
  uint64_t ahead[kAhead];
  for (size_t i = 0; i < rows + kAhead; ++i) {
    if (i >= kAhead) {
      const size_t k = i - kAhead;
      if constexpr (kCompare) {
        insert(row_of(k), ahead[k % kAhead]);
      } else {
        insert_absent(row_of(k), ahead[k % kAhead]);
      }
    }
    if (i < rows) {
      ahead[i % kAhead] = hash_of_row(i);
      fetch_home(ahead[i % kAhead]);
    }
  }
}

bool RowSet::insert(int32_t row, uint64_t hash) {
  mark_store_row(row);
  // One slot per distinct row: equal rows would share one probe chain and
  // make every look-up walk all of them.
  const uint32_t tag = tag_of(hash);
  if (holds(first_candidate(tag), tag, grid, row)) return false;
  insert_absent(row, hash);
  return true;
}

void RowSet::insert_absent(int32_t row, uint64_t hash) {
  mark_store_row(row);
  grow_for(count + 1);
  place(tag_of(hash), row);
  ++count;
}

uint64_t RowSet::hash_row(const Cell* const* cells) const {
  uint64_t hash = 0;
  for (int32_t j = 0; j < compared; ++j) hash = (hash + cells[j]->hash()) * kHashFactor;
  return hash;
}

bool RowSet::holds_cells(const Cell* const* cells, uint64_t hash) const {
  return holds_cells(cells, Lookup{hash, first_candidate(tag_of(hash))});
}

void RowSet::reserve(size_t rows) { grow_for(count + rows); }

void RowSet::place(uint32_t tag, int32_t row) {
  const size_t mask = slots.size() - 1;
  size_t k = home_of(tag);
  while (slots[k].row != kEmpty) k = (k + 1) & mask;
  slots[k] = {tag, row};
}

void RowSet::grow_for(size_t rows) {
  if (4 * rows <= 3 * slots.size()) return;
  const size_t size = std::bit_ceil((4 * rows + 2) / 3);
  if (slots.size() >= kLargeSlots) return regrow_large(size);
  std::vector<Slot, BlockAllocator<Slot>> old(size, Slot{0, kEmpty});
  old.swap(slots);
  for (const Slot& slot : old) {
    if (slot.row != kEmpty) place(slot.tag, slot.row);
  }
}

void RowSet::regrow_large(size_t size) {
  // A large set's rows wait as bits of a map of the grid's rows while its
  // slots are freed, and are placed again in ascending order, each hashed
  // anew from its cells: the old slots and the new ones, twice as many, are
  // never live together, and the map takes a bit per row of the grid, at
  // most a sixty-fourth of its cells, where a list would take a slot per
  // row held.
  std::vector<uint64_t> held(static_cast<size_t>(grid.stored_end()) / 64 + 1, 0);
  for (const Slot& slot : slots) {
    if (slot.row == kEmpty) continue;
    const size_t word = static_cast<size_t>(slot.row) / 64;
    // A row past the grid's end is not expected, but costs only a larger map.
    if (word >= held.size()) held.resize(word + 1, 0);
    held[word] |= uint64_t{1} << (slot.row % 64);
  }
  const size_t old_size = slots.size();
  slots = decltype(slots)();
  try {
    place_all(held, size);
  } catch (...) {
    place_all(held, old_size);
    throw;
  }
}

void RowSet::place_all(const std::vector<uint64_t>& held, size_t size) {
  slots.assign(size, Slot{0, kEmpty});
  // The rows come in ascending order, so their slots lie scattered: each is
  // fetched kPlaceAhead rows before the row is placed, so that many waits on
  // memory overlap.
  constexpr size_t kPlaceAhead = 32;
  Slot ahead[kPlaceAhead];
  size_t pending = 0;
  for (size_t word = 0; word < held.size(); ++word) {
    for (uint64_t bits = held[word]; bits != 0; bits &= bits - 1) {
      const auto row = static_cast<int32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits)));
      Slot& next = ahead[pending++ % kPlaceAhead];
      if (pending > kPlaceAhead) place(next.tag, next.row);
      next = {tag_of(hash_of(grid, row)), row};
      __builtin_prefetch(&slots[home_of(next.tag)]);
    }
  }
  for (size_t k = pending > kPlaceAhead ? pending - kPlaceAhead : 0; k < pending; ++k) {
    place(ahead[k % kPlaceAhead].tag, ahead[k % kPlaceAhead].row);
  }
}

bool RowSet::contains(const Matrix& from, int32_t row) const {
  const uint32_t tag = tag_of(hash_of(from, row));
  return holds(first_candidate(tag), tag, from, row);
}

uint64_t RowSet::hash_of(const Matrix& from, int32_t row) const {
  from.read_row(row, theirs(), compared);
  return hash_cells(theirs());
}

bool RowSet::rows_equal(int32_t row, const Matrix& from, int32_t other) const {
  from.read_row(other, theirs(), compared);
  return row_holds(row, theirs());
}

bool RowSet::row_holds_any(int32_t row, const Cell* const* other) const {
  const Cell** ours = scratch.data();
  grid.read_row(row, ours, compared);
  for (int32_t j = 0; j < compared; ++j) {
    if (!(*ours[j] == *other[j])) return false;
  }
  return true;
}

size_t RowSet::first_candidate(uint32_t tag) const {
  const size_t mask = slots.size() - 1;
  size_t k = home_of(tag);
  while (slots[k].row != kEmpty && slots[k].tag != tag) k = (k + 1) & mask;
  return k;
}

bool RowSet::holds(size_t slot, uint32_t tag, const Matrix& from, int32_t row) const {
  // A wider row never equals a row of the grid.
  if (from.get_y() > grid.get_y()) return false;
  const size_t mask = slots.size() - 1;
  for (size_t k = slot; slots[k].row != kEmpty; k = (k + 1) & mask) {
    if (slots[k].tag == tag && rows_equal(slots[k].row, from, row)) return true;
  }
  return false;
}

void RowSet::mark_store_row(int32_t row) {
  // Marks matter only for a view; a grid that holds its store alone shares
  // it with no other grid.
  if (!grid.store() || !grid.lists_rows()) return;
  if (grid.store() != marked_store) {
    marked_store = grid.store();
    store_marks.assign((grid.store_rows() + 63) / 64, 0);
  }
  const size_t k = grid.store_row(row);
  if (k / 64 < store_marks.size()) store_marks[k / 64] |= uint64_t{1} << (k % 64);
}
