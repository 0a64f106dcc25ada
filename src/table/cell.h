// The text of one grid cell in 8 bytes. A text of up to 7 bytes is kept
// inline; a run of 8 to 16 decimal digits, the usual key or number of a
// table, as its value and its length; any other text on the heap, in a block
// that its copies share, counted, which goes with the last. Every text has
// exactly one of these forms, and the bytes of an inline cell past its text
// are zero, so two cells not on the heap are equal exactly when their 8 bytes
// are. A text never changes once written; moves steal.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "table/long_text.h"

static_assert(std::endian::native == std::endian::little, "an inline text lies in the low bytes of a cell's word");

// The text of a cell, read out of it: a value that holds the bytes of a text
// kept inline or written as a number, and points into the shared block of a
// long one. Its view lasts as long as the value, and for a long text as long
// as a cell shares the block.
class CellText {
 public:
  CellText() noexcept = default;
  std::string_view view() const noexcept { return {outside ? outside : bytes, size_}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: it stands for its text
  bool empty() const noexcept { return size_ == 0; }
  size_t size() const noexcept { return size_; }
  const char* data() const noexcept { return view().data(); }
  std::string_view substr(size_t from, size_t count = std::string_view::npos) const {
    return view().substr(from, count);
  }

  friend bool operator==(const CellText& a, const CellText& b) noexcept { return a.view() == b.view(); }
  friend bool operator==(const CellText& a, std::string_view b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const CellText& a, const CellText& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::ostream& operator<<(std::ostream& out, const CellText& text) { return out << text.view(); }

 private:
  friend class Cell;
  static constexpr size_t kInline = 16;  // the most bytes of a text not on the heap

  const char* outside = nullptr;  // a long text's bytes, or null
  uint32_t size_ = 0;
  char bytes[kInline] = {};
};

class Cell {
 public:
  Cell() noexcept = default;
  Cell(std::string_view text);  // NOLINT: a cell stands for its text
  Cell(const Cell& other) noexcept : word(other.word) {
    if (on_heap()) heap_block()->share();
  }
  Cell(Cell&& other) noexcept : word(other.word) { other.word = 0; }
  Cell& operator=(const Cell& other) noexcept {
    // Into an empty cell, a text not on the heap copies as its word.
    if (word == 0 && !other.on_heap()) {
      word = other.word;
      return *this;
    }
    return *this = Cell(other);
  }
  Cell& operator=(Cell&& other) noexcept;
  // Replaces the text; `text` may point into this cell's heap block.
  Cell& operator=(std::string_view text) {
    // The usual case when a grid is filled: an empty cell and a text that
    // needs no block is written straight in.
    if (word == 0 && encode_in_word(text, word)) return *this;
    return replace(text);
  }
  ~Cell() { release(); }

  CellText view() const noexcept;
  bool empty() const noexcept { return word == 0; }
  // The size of a cell in bytes.
  static constexpr size_t kBytes = 8;
  // The most bytes that write_short() writes.
  static constexpr size_t kShortBytes = CellText::kInline;
  // For a text not on the heap: writes kShortBytes bytes at most to `out`,
  // the text first, and returns the text's size (0 for an empty one). For a
  // long text it writes nothing and returns 0.
  size_t write_short(char* out) const noexcept {
    if (on_heap()) return 0;
    if (tag() < kNumber) {
      std::memcpy(out, &word, sizeof word);
      return tag();
    }
    // A number of eight digits, the most usual, is written here at once.
    if (tag() == kNumber + 8) {
      const uint64_t digits = eight_digits(word & kPayload);
      std::memcpy(out, &digits, sizeof digits);
      return 8;
    }
    return write_long_number(out);
  }

  // Whether the text lives on the heap.
  bool long_text() const noexcept { return on_heap(); }
  // The text of a cell whose text lives on the heap, read in place.
  std::string_view long_view() const noexcept { return heap_block()->text(); }
  // Starts fetching a long text from memory; any other one is the cell itself.
  [[gnu::always_inline]] void prefetch_text() const noexcept {
    if (on_heap()) heap_block()->prefetch();
  }

  // Equal texts hash alike, whatever cells hold them. Inline, as the row
  // sets and indexes hash a cell of every row they look up.
  uint64_t hash() const noexcept { return mix(on_heap() ? long_text_hash() : word + 0x9e3779b97f4a7c15ull); }

  friend bool operator==(const Cell& a, const Cell& b) noexcept {
    if (a.word == b.word) return true;
    // A long text never equals one of the other forms.
    return a.on_heap() && b.on_heap() && a.heap_block()->text() == b.heap_block()->text();
  }
  friend bool operator==(const Cell& a, std::string_view b) noexcept { return a.view() == b; }
  // Byte order of the texts: <0, 0 or >0.
  friend int compare(const Cell& a, const Cell& b) noexcept;

 private:
  // The top byte of the word tells the form: 1 to 7, an inline text of that
  // many bytes in the low bytes; kNumber + n, n digits of the value in the
  // low 7 bytes; 0, the empty text when the word is 0, else the address of a
  // long text's block as it is (every address lies below 2^56 here), so that
  // tools that look for live blocks find them.
  static constexpr unsigned kTagShift = 56;
  static constexpr uint64_t kPayload = (uint64_t{1} << kTagShift) - 1;
  static constexpr unsigned kMostInline = 7;
  static constexpr unsigned kNumber = 0x40;
  static constexpr size_t kMostDigits = 16;  // 10^16 fits the 7 bytes

  // A multiply-xorshift mixer: every bit of the input moves every bit of the
  // result, so the low bits a hash table uses vary with all of the text.
  static uint64_t mix(uint64_t h) noexcept {
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    return h ^ (h >> 32);
  }
  // The hash of a long text's bytes, before mixing.
  uint64_t long_text_hash() const noexcept;
  unsigned tag() const noexcept { return static_cast<unsigned>(word >> kTagShift); }
  bool on_heap() const noexcept { return tag() == 0 && word != 0; }
  LongText* heap_block() const noexcept { return reinterpret_cast<LongText*>(static_cast<uintptr_t>(word)); }
  // The word of a text of an inline or number form; false for a text that
  // needs a block.
  static bool encode_in_word(std::string_view text, uint64_t& out) noexcept {
    if (text.size() > kMostInline) return encode_number(text, out);
    out = inline_word(text);
    return true;
  }
  // The word of a text of at most kMostInline bytes. Fixed-size copies of
  // overlapping halves cover any size without a call to memcpy; the bytes
  // past the text stay zero.
  static uint64_t inline_word(std::string_view text) noexcept {
    unsigned char bytes[8] = {};
    const char* from = text.data();
    const size_t n = text.size();
    if (n >= 4) {
      std::memcpy(bytes, from, 4);
      std::memcpy(bytes + n - 4, from + n - 4, 4);
    } else if (n > 0) {
      bytes[0] = static_cast<unsigned char>(from[0]);
      bytes[n / 2] = static_cast<unsigned char>(from[n / 2]);
      bytes[n - 1] = static_cast<unsigned char>(from[n - 1]);
    }
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word | uint64_t{n} << kTagShift;
  }
  // The word of a text of more than kMostInline bytes that is a number's
  // digits; false for any other text.
  static bool encode_number(std::string_view text, uint64_t& out) noexcept;
  // The four decimal digits of each n < 10^4, the first in the lowest byte.
  static constexpr std::array<uint32_t, 10000> kFourDigits = [] {
    std::array<uint32_t, 10000> digits{};
    for (uint32_t n = 0; n < digits.size(); ++n) {
      digits[n] = (0x30 + n / 1000) | (0x30 + n / 100 % 10) << 8 | (0x30 + n / 10 % 10) << 16 | (0x30 + n % 10) << 24;
    }
    return digits;
  }();
  // The eight decimal digits of n < 10^8, the first in the lowest byte: two
  // looks into a table of 40 KB that stays in the caches while a grid of
  // numbers is printed, where splitting the value digit by digit in
  // registers took three times the instructions.
  static uint64_t eight_digits(uint64_t n) noexcept {
    const auto high = static_cast<uint32_t>(n / 10000);
    const auto low = static_cast<uint32_t>(n) - high * 10000;
    return kFourDigits[high] | uint64_t{kFourDigits[low]} << 32;
  }
  // Writes the digits of a number of more than eight, with its leading
  // zeros, and returns how many.
  size_t write_long_number(char* out) const noexcept;
  // The general assignment, for a cell that holds a text or a long text.
  Cell& replace(std::string_view text);
  void release() noexcept {
    if (on_heap()) heap_block()->release();
  }

  uint64_t word = 0;
};

static_assert(sizeof(Cell) == Cell::kBytes);
