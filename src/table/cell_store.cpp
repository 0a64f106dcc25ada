/*
 * Builds and destroys cells one segment's run at a time, moving count after each run. Both
 * directions first drop the cached integer columns, so a pointer from integers() ends there.
 */
#include "table/cell_store.h"

#include <algorithm>
#include <utility>

#include "text/scanning.h"

void CellStore::grow_to(size_t cells) {
  forget_integers();
  while (count < cells) {
    const size_t segment = segment_of(count);
    // After truncate() the segment may still be there, and its memory is used again.
    if (segment == segments.size()) {
      const size_t bytes = segment_size(segment) * sizeof(Cell);
      std::unique_ptr<Cell[], Release> memory(static_cast<Cell*>(allocate_block(bytes)), Release{bytes});
      segments.push_back(std::move(memory));
    }
    // Empty cells are zero bytes, so a run of them is built as one fill.
    const size_t end = std::min(cells, segment_end(segment));
    std::uninitialized_default_construct_n(&locate(count), end - count);
    count = end;
  }
}

void CellStore::truncate(size_t cells) {
  forget_integers();
  while (count > cells) {
    // Works from the back: going from 20 cells to 10 destroys 16 to 19, then 10 to 15.
    const size_t start = std::max(cells, segment_start(segment_of(count - 1)));
    std::destroy_n(&locate(start), count - start);
    count = start;
  }
}

void CellStore::clear() {
  truncate(0);
  // Release frees memory without running destructors, so the cells must be gone by now.
  segments.clear();
}

const int32_t* CellStore::integers(size_t column, size_t width) const {
  for (const IntegerColumn& known : integer_columns) {
    if (known.column == column && known.width == width) return known.values.data();
  }
  // Cells short of a full row at the end are left out.
  std::vector<int32_t> values(width > 0 ? count / width : 0);
  for (size_t row = 0; row < values.size(); ++row) values[row] = read_integer((*this)[row * width + column].view());
  integer_columns.push_back({column, width, std::move(values)});
  // Moving the vector kept its data where it was.
  return integer_columns.back().values.data();
}
