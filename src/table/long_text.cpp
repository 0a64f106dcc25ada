#include "table/long_text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "table/large_block.h"

namespace {

// A chunk is one huge page; allocate_block aligns blocks of this size to
// it, so a block finds its chunk by rounding its address down.
constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
// Texts up to this size are carved from chunks; under AddressSanitizer none
// is, so that a read of a text after its last cell let go is caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DATALOG_OWN_TEXT_BLOCKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define DATALOG_OWN_TEXT_BLOCKS 1
#endif
#ifdef DATALOG_OWN_TEXT_BLOCKS
constexpr std::size_t kLargestCarved = 0;
#else
constexpr std::size_t kLargestCarved = kChunkBytes / 16;
#endif
constexpr std::size_t kAlign = alignof(std::uint64_t);

// The head of a chunk: its live blocks, plus one while blocks are still
// carved from it, and its neighbours in the list of live chunks.
struct Chunk {
  std::size_t live;
  Chunk* previous;
  Chunk* next;
};

// Every chunk with a live block. Cells name blocks inside a chunk, never its
// start, so without this list a leak checker would take the chunks of the
// database that a run leaves at its exit for lost ones.
Chunk* live_chunks = nullptr;
Chunk* current = nullptr;
std::size_t used = 0;  // bytes of `current` carved so far

Chunk* link_chunk(void* memory) noexcept {
  auto* chunk = new (memory) Chunk{1, nullptr, live_chunks};
  if (live_chunks) live_chunks->previous = chunk;
  live_chunks = chunk;
  return chunk;
}

void drop(Chunk* chunk) noexcept {
  if (--chunk->live != 0) return;
  if (chunk->previous) chunk->previous->next = chunk->next;
  if (chunk->next) chunk->next->previous = chunk->previous;
  if (live_chunks == chunk) live_chunks = chunk->next;
  release_block(chunk, kChunkBytes);
}

void* carve(std::size_t bytes) {
  bytes = (bytes + kAlign - 1) / kAlign * kAlign;
  if (!current || used + bytes > kChunkBytes) {
    // Allocated first: if that fails, nothing has changed.
    Chunk* fresh = link_chunk(allocate_block(kChunkBytes));
    if (current) drop(current);
    current = fresh;
    used = (sizeof(Chunk) + kAlign - 1) / kAlign * kAlign;
  }
  void* block = reinterpret_cast<char*>(current) + used;
  used += bytes;
  ++current->live;
  return block;
}

}  // namespace

LongText* LongText::make(std::string_view text) {
  const std::size_t bytes = std::max(sizeof(LongText), kHeader + text.size());
  const bool own = bytes > kLargestCarved;
  auto* block = new (own ? ::operator new[](bytes) : carve(bytes)) LongText;
  block->shares = kOne | (own ? kOwnBlock : 0);
  block->size = static_cast<uint32_t>(text.size());
  std::memcpy(reinterpret_cast<char*>(block) + kHeader, text.data(), text.size());
  return block;
}

void LongText::release() noexcept {
  shares -= kOne;
  if (shares >= kOne) return;
  if (shares & kOwnBlock) {
    ::operator delete[](this);
    return;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(this);
  drop(reinterpret_cast<Chunk*>(address & ~(std::uintptr_t{kChunkBytes} - 1)));
}
