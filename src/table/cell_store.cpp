#include "table/cell_store.h"

#include <new>
#include <utility>

CellStore::CellStore(const CellStore& other) {
  try {
    grow_to(other.count);
    for (size_t k = 0; k < count; ++k) locate(k) = other[k];
  } catch (...) {
    clear();  // a throwing constructor runs no destructor
    throw;
  }
}

CellStore& CellStore::operator=(const CellStore& other) {
  if (this != &other) *this = CellStore(other);
  return *this;
}

CellStore::CellStore(CellStore&& other) noexcept
    : segments(std::move(other.segments)), count(std::exchange(other.count, 0)) {
  other.segments.clear();
}

CellStore& CellStore::operator=(CellStore&& other) noexcept {
  if (this != &other) {
    clear();
    segments = std::move(other.segments);
    other.segments.clear();
    count = std::exchange(other.count, 0);
  }
  return *this;
}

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
