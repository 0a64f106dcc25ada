// An append-only sequence of cells kept in segments of doubling size: growing
// it never moves a stored cell, a small grid allocates little, and a large
// one touches only the memory its cells use. Index look-up is O(1). The
// store also keeps the integers read from a column of its rows, for every
// grid that shares it, until a cell changes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "table/cell.h"
#include "table/large_block.h"

class CellStore {
 public:
  CellStore() = default;
  // Grids share a store through a pointer, never copy it.
  CellStore(const CellStore&) = delete;
  CellStore& operator=(const CellStore&) = delete;
  ~CellStore() { clear(); }

  size_t size() const { return count; }
  // Appends empty cells until the store holds `cells` of them.
  void grow_to(size_t cells);
  // Destroys the cells from `cells` on; their memory stays for reuse.
  void truncate(size_t cells);
  // Destroys every cell and releases the memory.
  void clear();

  // Cells k to k + n - 1 (n >= 1) as adjacent memory when one segment holds
  // them all, else null: a reader of a run of cells then locates it once.
  const Cell* adjacent(size_t k, size_t n) const {
    const size_t segment = segment_of(k);
    if (segment_of(k + n - 1) != segment) return nullptr;
    return &segments[segment][k - segment_start(segment)];
  }
  // The same run, writable.
  Cell* adjacent(size_t k, size_t n) { return const_cast<Cell*>(std::as_const(*this).adjacent(k, n)); }

  Cell& operator[](size_t k) { return locate(k); }
  const Cell& operator[](size_t k) const { return const_cast<CellStore*>(this)->locate(k); }

  // The cells at `column` of each store row of `width` cells, read as
  // integers, one per row: read on the first call, then kept until a cell
  // changes. Cells change only through grow_to(), truncate() and clear(),
  // which drop the integers, and through writable cells, whose writer calls
  // forget_integers() first.
  const int32_t* integers(size_t column, size_t width) const;
  // Drops the integers read so far.
  void forget_integers() { integer_columns.clear(); }

 private:
  static constexpr size_t kBaseShift = 4;  // the first segment holds 16 cells

  static size_t segment_of(size_t k) { return std::bit_width((k >> kBaseShift) + 1) - 1; }
  static size_t segment_start(size_t segment) { return ((size_t{1} << segment) - 1) << kBaseShift; }
  static size_t segment_size(size_t segment) { return size_t{1} << (segment + kBaseShift); }
  static size_t segment_end(size_t segment) { return segment_start(segment + 1); }
  Cell& locate(size_t k) {
    const size_t segment = segment_of(k);
    return segments[segment][k - segment_start(segment)];
  }

  // Segments are raw memory; grow_to() and truncate() construct and destroy
  // the cells in them, a segment's run of cells at a time.
  struct Release {
    size_t bytes;
    void operator()(Cell* cells) const { release_block(cells, bytes); }
  };
  std::vector<std::unique_ptr<Cell[], Release>> segments;
  size_t count = 0;

  struct IntegerColumn {
    size_t column;
    size_t width;
    std::vector<int32_t> values;
  };
  mutable std::vector<IntegerColumn> integer_columns;
};
