// Gathers many small writes to a stream into blocks of kBlockSize bytes, so
// that one stream write covers many of them; a text longer than a block goes
// to the stream at once. The stream receives exactly the bytes added, in
// order; the last block is written when the writer is destroyed.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

class BlockWriter {
 public:
  static constexpr size_t kBlockSize = 1 << 16;

  // Writes to `out`, which must outlive the writer.
  explicit BlockWriter(std::ostream& out) : out(out), block(new char[kBlockSize]) {}
  ~BlockWriter() { flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Adds `text`; an empty view may have no data pointer at all.
  void add(std::string_view text) {
    // memcpy must not be given a null pointer, even for no bytes.
    if (text.empty()) return;
    if (text.size() > kBlockSize - used) return add_past_block(text);
    std::memcpy(block.get() + used, text.data(), text.size());
    used += text.size();
  }
  // Adds one character.
  void add(char c) {
    if (used == kBlockSize) flush();
    block[used++] = c;
  }
  // Lets `fill` write up to kRoom bytes in place and keeps the first n, n
  // being what it returns; the bytes after them are scratch, overwritten by
  // what is added next. Returns n. A caller with a fixed-size copy at hand
  // thus needs no call to memcpy.
  template <size_t kRoom, typename Fill>
  size_t add_in_place(Fill&& fill) {
    static_assert(kRoom <= kBlockSize);
    if (kBlockSize - used < kRoom) flush();
    const size_t kept = fill(block.get() + used);
    used += kept;
    return kept;
  }

 private:
  // Adds a text that does not fit in what is left of the block.
  void add_past_block(std::string_view text);
  void write(std::string_view text);
  void flush();

  std::ostream& out;
  std::unique_ptr<char[]> block;
  size_t used = 0;
};
