#include "table/cell.h"

#include <functional>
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
  LongText* block = LongText::make(text);
  const auto size = static_cast<uint32_t>(text.size());
  std::memcpy(raw, &block, sizeof block);
  std::memcpy(raw + sizeof block, &size, sizeof size);
  raw[kTag] = kHeap;
}

namespace {

// A multiply-xorshift mixer: every bit of the input moves every bit of the
// result, so the low bits a hash table uses vary with all of the text.
uint64_t mix(uint64_t h) {
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ull;
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ull;
  return h ^ (h >> 32);
}

}  // namespace

uint64_t Cell::hash() const noexcept {
  if (on_heap()) return mix(std::hash<std::string_view>()(view()));
  uint64_t low;
  uint64_t high;
  std::memcpy(&low, raw, sizeof low);
  std::memcpy(&high, raw + sizeof low, sizeof high);
  return mix(low ^ mix(high + 0x9e3779b97f4a7c15ull));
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
