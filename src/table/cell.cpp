#include "table/cell.h"

#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

constexpr uint64_t kZeros = 0x3030303030303030ull;

// Whether each of the eight bytes of w is a decimal digit: its high half is
// 3, and adding 6 does not carry out of its low half.
bool eight_digit_bytes(uint64_t w) {
  return (w & 0xf0f0f0f0f0f0f0f0ull) == kZeros && ((w + 0x0606060606060606ull) & 0xf0f0f0f0f0f0f0f0ull) == kZeros;
}

// The value of eight digit bytes, the first in the lowest byte: pairs of
// digits, then of pairs, then of fours, combined in all lanes at once.
uint64_t value_of_eight(uint64_t w) {
  w -= kZeros;
  w = (w * 10 + (w >> 8)) & 0x00ff00ff00ff00ffull;
  w = (w * 100 + (w >> 16)) & 0x0000ffff0000ffffull;
  return (w * 10000 + (w >> 32)) & 0xffffffffull;
}

}  // namespace

bool Cell::encode_number(std::string_view text, uint64_t& out) noexcept {
  const size_t n = text.size();
  if (n > kMostDigits) return false;
  // The last eight bytes, and the n - 8 before them read as eight with the
  // bytes before the text replaced by zero digits.
  uint64_t last;
  uint64_t first;
  std::memcpy(&last, text.data() + n - 8, 8);
  std::memcpy(&first, text.data(), 8);
  const size_t lead = n - 8;
  if (lead == 0) {
    first = kZeros;
  } else if (lead < 8) {
    first = first << (8 * (8 - lead)) | kZeros >> (8 * lead);
  }
  if (!eight_digit_bytes(last) || !eight_digit_bytes(first)) return false;
  const uint64_t value = value_of_eight(first) * 100000000 + value_of_eight(last);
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
  word = address;
}

size_t Cell::write_long_number(char* out) const noexcept {
  const size_t n = tag() - kNumber;
  const uint64_t value = word & kPayload;
  // All 16 digits of the value, leading zeros included, then the last n of
  // them moved to the front: a shift of the two words by the zeros cut off.
  const uint64_t first = eight_digits(value / 100000000);
  const uint64_t second = eight_digits(value % 100000000);
  const unsigned cut = static_cast<unsigned>(kMostDigits - n) * 8;
  const uint64_t head = cut == 0 ? first : cut == 64 ? second : first >> cut | second << (64 - cut);
  const uint64_t tail = cut == 64 ? 0 : second >> cut;
  std::memcpy(out, &head, sizeof head);
  std::memcpy(out + sizeof head, &tail, sizeof tail);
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
  if (tag_a == tag_b && tag_a > Cell::kNumber) return payload_a < payload_b ? -1 : 1;
  // Inline texts order as their bytes read from the first, the zero padding
  // putting a prefix first, and then by size.
  if (tag_a <= Cell::kMostInline && tag_b <= Cell::kMostInline && !a.on_heap() && !b.on_heap()) {
    const uint64_t first_a = __builtin_bswap64(payload_a);
    const uint64_t first_b = __builtin_bswap64(payload_b);
    if (first_a != first_b) return first_a < first_b ? -1 : 1;
    return tag_a < tag_b ? -1 : 1;
  }
  return a.view().view().compare(b.view().view());
}

uint64_t Cell::long_text_hash() const noexcept { return std::hash<std::string_view>()(heap_block()->text()); }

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
