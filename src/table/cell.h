// The text of one grid cell in 16 bytes: up to 15 bytes are kept inline, a
// longer text on the heap. Most cells of a table are short, so a grid costs
// half of what a grid of std::string costs and fills without an allocation
// per cell. A text never changes once written: copies of a long one share
// its heap block, which counts its cells and goes with the last; moves steal.
// The bytes of an inline cell past its text are zero, so equal short texts
// are equal cells byte for byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "table/long_text.h"

class Cell {
 public:
  Cell() noexcept { make_empty(); }
  Cell(std::string_view text);  // NOLINT: a cell stands for its text
  Cell(const Cell& other) noexcept {
    std::memcpy(raw, other.raw, sizeof raw);
    if (on_heap()) heap_block()->share();
  }
  Cell(Cell&& other) noexcept {
    std::memcpy(raw, other.raw, sizeof raw);
    other.make_empty();
  }
  Cell& operator=(const Cell& other) noexcept {
    // Into an empty cell, a short text copies as its bytes.
    if (empty() && !other.on_heap() && this != &other) {
      std::memcpy(raw, other.raw, sizeof raw);
      return *this;
    }
    return *this = Cell(other);
  }
  Cell& operator=(Cell&& other) noexcept;
  // Replaces the text; `text` may point into this cell.
  Cell& operator=(std::string_view text) {
    // An empty cell is all zero bytes and no text can lie in it, so a short
    // text is written straight in: the usual case when a grid is filled.
    if (!empty() || text.size() > kTag) return replace(text);
    write_inline(text);
    return *this;
  }
  ~Cell() { release(); }

  std::string_view view() const noexcept {
    if (on_heap()) return {heap_data(), heap_size()};
    return {reinterpret_cast<const char*>(raw), raw[kTag]};
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT
  bool empty() const noexcept { return raw[kTag] == 0; }
  // The size of a cell in bytes.
  static constexpr size_t kBytes = 16;
  // For a text kept inline: writes the cell's kBytes bytes to `out` (the
  // text, then bytes past it) and returns the text's size, 0 for an empty
  // one. For a long text it writes nothing and returns 0.
  size_t copy_inline(char* out) const noexcept {
    if (on_heap()) return 0;
    std::memcpy(out, raw, kBytes);
    return raw[kTag];
  }

  // Whether the text is too long to be kept inline.
  bool long_text() const noexcept { return on_heap(); }
  // Starts fetching a long text from memory; a short one is the cell itself.
  void prefetch_text() const noexcept {
    if (on_heap()) __builtin_prefetch(heap_block());
  }

  // Equal texts hash alike, whatever cells hold them.
  uint64_t hash() const noexcept;

  friend bool operator==(const Cell& a, const Cell& b) noexcept {
    if (a.on_heap() && b.on_heap()) return a.heap_block() == b.heap_block() || a.view() == b.view();
    // A long text never equals a short one, and a short one is its bytes.
    return std::memcmp(a.raw, b.raw, kBytes) == 0;
  }
  friend bool operator==(const Cell& a, std::string_view b) noexcept { return a.view() == b; }

 private:
  static constexpr size_t kTag = 15;  // inline length, or kHeap
  static constexpr unsigned char kHeap = 0xff;

  bool on_heap() const noexcept { return raw[kTag] == kHeap; }
  LongText* heap_block() const noexcept {
    LongText* block;
    std::memcpy(&block, raw, sizeof block);
    return block;
  }
  const char* heap_data() const noexcept { return heap_block()->bytes(); }
  uint32_t heap_size() const noexcept {
    uint32_t size;
    std::memcpy(&size, raw + sizeof(char*), sizeof size);
    return size;
  }
  void make_empty() noexcept { std::memset(raw, 0, sizeof raw); }
  // Writes a text of at most kTag bytes into an empty cell, whose zero bytes
  // are the padding. Fixed-size copies of overlapping halves cover any
  // length without a call to memcpy.
  void write_inline(std::string_view text) noexcept {
    const char* from = text.data();
    const size_t n = text.size();
    if (n >= 8) {
      std::memcpy(raw, from, 8);
      std::memcpy(raw + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(raw, from, 4);
      std::memcpy(raw + n - 4, from + n - 4, 4);
    } else if (n > 0) {
      raw[0] = static_cast<unsigned char>(from[0]);
      raw[n / 2] = static_cast<unsigned char>(from[n / 2]);
      raw[n - 1] = static_cast<unsigned char>(from[n - 1]);
    }
    raw[kTag] = static_cast<unsigned char>(n);
  }
  // The general assignment, for a cell that holds text or a long text.
  Cell& replace(std::string_view text);
  void release() noexcept {
    if (on_heap()) heap_block()->release();
  }

  alignas(8) unsigned char raw[kBytes];
};

static_assert(sizeof(Cell) == Cell::kBytes);
