// The heap block of a cell text too long to keep inline: the number of cells
// that share it, its size, then its bytes. Blocks are carved one after another from
// chunks of 2 MiB, offered for huge pages: millions of long texts then cost
// no allocation each and sit densely, and a random read of one rarely misses
// the address translation cache. A chunk goes with its last block; a text
// too large for a chunk's share has a block of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class LongText {
 public:
  // A block holding `text`, shared by one cell.
  static LongText* make(std::string_view text);

  const char* bytes() const { return reinterpret_cast<const char*>(this) + kHeader; }
  std::string_view text() const { return {bytes(), size}; }
  // Starts fetching the block from memory: its first cache line and the
  // next, which the text of a block that starts late in its line runs into
  // (most long cells hold a few dozen bytes). Always inlined: a call of it,
  // with no effect that the compiler sees, would be dropped.
  [[gnu::always_inline]] void prefetch() const noexcept {
    __builtin_prefetch(this);
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(this) + kCacheLine - 1));
  }
  // One more cell shares the text.
  void share() noexcept { shares += kOne; }
  // One cell lets go of the text; the last one frees the block.
  void release() noexcept;

 private:
  // The count is kept in the bits above the lowest, which marks a block of
  // its own; 63 bits of count cannot overflow within any memory.
  static constexpr uint64_t kOne = 2;
  static constexpr uint64_t kOwnBlock = 1;

  // The bytes follow the size at once, not the padding after it.
  static constexpr std::size_t kHeader = sizeof(uint64_t) + sizeof(uint32_t);
  static constexpr std::uintptr_t kCacheLine = 64;

  LongText() = default;

  uint64_t shares;
  uint32_t size;
};
