#include "table/cell_store.h"

#include <algorithm>
#include <utility>

void CellStore::grow_to(size_t cells) {
  while (count < cells) {
    const size_t segment = segment_of(count);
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
  while (count > cells) {
    const size_t start = std::max(cells, segment_start(segment_of(count - 1)));
    std::destroy_n(&locate(start), count - start);
    count = start;
  }
}

void CellStore::clear() {
  truncate(0);
  segments.clear();
}
