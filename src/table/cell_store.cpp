#include "table/cell_store.h"

#include <new>
#include <utility>

CellStore::CellStore(const CellStore& other) {
  grow_to(other.count);
  for (size_t k = 0; k < count; ++k) locate(k) = other[k];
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
      segments.emplace_back(static_cast<Cell*>(::operator new(segment_size(segment) * sizeof(Cell))));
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
