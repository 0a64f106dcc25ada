#include "table/cell.h"

#include <limits>
#include <stdexcept>
#include <utility>

Cell::Cell(std::string_view text) {
  make_empty();
  if (text.size() <= kTag) {
    write_inline(text);
    return;
  }
  if (text.size() > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("cell: a text of this size does not fit a cell");
  }
  char* data = new char[text.size()];
  std::memcpy(data, text.data(), text.size());
  const auto size = static_cast<uint32_t>(text.size());
  std::memcpy(raw, &data, sizeof data);
  std::memcpy(raw + sizeof data, &size, sizeof size);
  raw[kTag] = kHeap;
}

Cell& Cell::operator=(Cell&& other) noexcept {
  if (this != &other) {
    release();
    std::memcpy(raw, other.raw, sizeof raw);
    other.make_empty();
  }
  return *this;
}

Cell& Cell::replace(std::string_view text) {
  // Build first: the text may live in this cell.
  Cell replacement(text);
  return *this = std::move(replacement);
}
