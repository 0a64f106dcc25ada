// Memory for the large arrays of grids and indexes, which are read at random:
// a block of 2 MiB or more is aligned to 2 MiB and offered to the operating
// system for huge pages, so that random reads miss the address translation
// cache far less often, and goes back to the system when released. Smaller
// blocks come from the usual allocator.
#pragma once

#include <cstddef>

// A block of `bytes`; throws std::bad_alloc when there is no memory.
void* allocate_block(std::size_t bytes);
// Frees a block that allocate_block(bytes) gave.
void release_block(void* block, std::size_t bytes) noexcept;

// An allocator for containers of large arrays.
template <typename T>
struct BlockAllocator {
  using value_type = T;
  BlockAllocator() = default;
  template <typename U>
  BlockAllocator(const BlockAllocator<U>&) noexcept {}  // NOLINT: rebinding converts
  T* allocate(std::size_t n) { return static_cast<T*>(allocate_block(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { release_block(block, n * sizeof(T)); }
  template <typename U>
  bool operator==(const BlockAllocator<U>&) const noexcept {
    return true;
  }
};
