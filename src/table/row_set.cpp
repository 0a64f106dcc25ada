#include "table/row_set.h"

#include <functional>
#include <string_view>

#include "table/row_equality.h"

namespace {

// A hash of row `row` of `from`, read `width` cells wide.
uint64_t hash_row(const Matrix& from, int32_t row, int32_t width) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int32_t j = 0; j < width; ++j) {
    const std::string_view cell = j < from.get_y() ? from.get(row, j) : std::string_view();
    hash = (hash ^ std::hash<std::string_view>()(cell)) * 0x100000001b3ull + static_cast<uint64_t>(j);
  }
  // Mix the high bits down: the table takes its slot from the low ones.
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ull;
  return hash ^ (hash >> 32);
}

}  // namespace

RowSet::RowSet(const Matrix& grid) : grid(grid) { rebuild(); }

void RowSet::rebuild() {
  slots.assign(16, Slot{0, kEmpty});
  count = 0;
  if (grid.get_y() == 0) return;
  const int32_t end = grid.stored_end();
  for (int32_t i = 1; i < end; ++i) {
    if (!grid.get(i, 0).empty()) insert(i);
  }
}

void RowSet::insert(int32_t row) {
  // One slot per distinct row: equal rows would share one probe chain and
  // make every look-up walk all of them.
  if (contains(grid, row)) return;
  if (2 * (count + 1) > slots.size()) grow();
  place(hash_row(grid, row, grid.get_y()), row);
  ++count;
}

void RowSet::place(uint64_t hash, int32_t row) {
  const size_t mask = slots.size() - 1;
  size_t k = hash & mask;
  while (slots[k].row != kEmpty) k = (k + 1) & mask;
  slots[k] = {hash, row};
}

void RowSet::grow() {
  std::vector<Slot, BlockAllocator<Slot>> old(slots.size() * 2, Slot{0, kEmpty});
  old.swap(slots);
  for (const Slot& slot : old) {
    if (slot.row != kEmpty) place(slot.hash, slot.row);
  }
}

bool RowSet::contains(const Matrix& from, int32_t row) const {
  const uint64_t hash = hash_of(from, row);
  return holds(first_candidate(hash), hash, from, row);
}

uint64_t RowSet::hash_of(const Matrix& from, int32_t row) const {
  return hash_row(from, row, grid.get_y());
}

size_t RowSet::first_candidate(uint64_t hash) const {
  const size_t mask = slots.size() - 1;
  size_t k = hash & mask;
  while (slots[k].row != kEmpty && slots[k].hash != hash) k = (k + 1) & mask;
  return k;
}

bool RowSet::holds(size_t slot, uint64_t hash, const Matrix& from, int32_t row) const {
  // A wider row never equals a row of the grid.
  if (from.get_y() > grid.get_y()) return false;
  const size_t mask = slots.size() - 1;
  for (size_t k = slot; slots[k].row != kEmpty; k = (k + 1) & mask) {
    if (slots[k].hash == hash && rows_equal(grid, slots[k].row, from, row)) return true;
  }
  return false;
}
