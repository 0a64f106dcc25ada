#include "table/cell.h"

#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

bool Cell::encode_in_word(std::string_view text, uint64_t& out) noexcept {
  const size_t n = text.size();
  if (n <= kMostInline) {
    uint64_t bytes = 0;
    // An empty view may point nowhere, which memcpy may not be given.
    if (n > 0) std::memcpy(&bytes, text.data(), n);
    out = bytes | uint64_t{n} << kTagShift;
    return true;
  }
  if (n < kFewestDigits || n > kMostDigits) return false;
  uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  out = value | uint64_t{kNumber + n} << kTagShift;
  return true;
}

Cell::Cell(std::string_view text) {
  if (encode_in_word(text, word)) return;
  if (text.size() > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("cell: a text of this size does not fit a cell");
  }
  LongText* block = LongText::make(text);
  const auto address = reinterpret_cast<uintptr_t>(block);
  // Every address of a process lies below 2^56 on the machines this runs on;
  // the check keeps a cell from ever naming another block than its own.
  if ((address & ~kPayload) != 0) {
    block->release();
    throw std::length_error("cell: a text's address does not fit a cell");
  }
  word = address | uint64_t{kHeap} << kTagShift;
}

size_t Cell::write_digits(char* out) const noexcept {
  const size_t n = tag() - kNumber;
  uint64_t value = word & kPayload;
  for (size_t k = n; k-- > 0; value /= 10) out[k] = static_cast<char>('0' + value % 10);
  return n;
}

CellText Cell::view() const noexcept {
  CellText text;
  if (on_heap()) {
    const std::string_view bytes = heap_block()->text();
    text.outside = bytes.data();
    text.size_ = static_cast<uint32_t>(bytes.size());
  } else {
    text.size_ = static_cast<uint32_t>(write_short(text.bytes));
  }
  return text;
}

int compare(const Cell& a, const Cell& b) noexcept {
  if (a.word == b.word) return 0;
  const unsigned tag_a = a.tag();
  const unsigned tag_b = b.tag();
  const uint64_t payload_a = a.word & Cell::kPayload;
  const uint64_t payload_b = b.word & Cell::kPayload;
  // Numbers of one length order as their values.
  if (tag_a == tag_b && tag_a > Cell::kNumber && !a.on_heap()) return payload_a < payload_b ? -1 : 1;
  // Inline texts order as their bytes read from the first, the zero padding
  // putting a prefix first, and then by size.
  if (tag_a <= Cell::kMostInline && tag_b <= Cell::kMostInline) {
    const uint64_t first_a = __builtin_bswap64(payload_a);
    const uint64_t first_b = __builtin_bswap64(payload_b);
    if (first_a != first_b) return first_a < first_b ? -1 : 1;
    return tag_a < tag_b ? -1 : 1;
  }
  return a.view().view().compare(b.view().view());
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
  if (on_heap()) return mix(std::hash<std::string_view>()(heap_block()->text()));
  return mix(word + 0x9e3779b97f4a7c15ull);
}

Cell& Cell::operator=(Cell&& other) noexcept {
  if (this != &other) {
    release();
    word = other.word;
    other.word = 0;
  }
  return *this;
}

Cell& Cell::replace(std::string_view text) {
  // Build first: the text may live in this cell's block.
  Cell replacement(text);
  return *this = std::move(replacement);
}
