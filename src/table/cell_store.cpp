#include "table/cell_store.h"

#include <new>
#include <utility>

void CellStore::grow_to(size_t cells) {
  while (count < cells) {
    const size_t segment = segment_of(count);
    if (segment == segments.size()) {
      std::unique_ptr<Cell[], Release> memory(
          static_cast<Cell*>(::operator new(segment_size(segment) * sizeof(Cell))));
      segments.push_back(std::move(memory));
    }
    new (&locate(count)) Cell();
    ++count;
  }
}

void CellStore::truncate(size_t cells) {
  for (; count > cells; --count) locate(count - 1).~Cell();
}

void CellStore::clear() {
  for (size_t k = 0; k < count; ++k) locate(k).~Cell();
  segments.clear();
  count = 0;
}
