#include "table/large_block.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// glibc keeps a freed block below its mapping threshold in its heap, with
// its pages resident, and raises that threshold up to 32 MiB as large
// blocks are freed; so a fixpoint, whose every round frees the large tables
// and sets of the round before and makes new ones, would hold the pages of
// many rounds at once. A threshold fixed at one huge page gives each large
// block a mapping of its own, which its release returns to the system.
void map_large_blocks_alone() {
#if defined(__GLIBC__)
  static const bool fixed = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHugePage)) == 1;
  static_cast<void>(fixed);
#endif
}

}  // namespace

void* allocate_block(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  map_large_blocks_alone();
  void* block = ::operator new (bytes, std::align_val_t{kHugePage});
#if defined(__linux__)
  // Only a hint: where the system declines, the block keeps small pages.
  madvise(block, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
#endif
  return block;
}

void release_block(void* block, std::size_t bytes) noexcept {
  if (bytes < kHugePage) {
    ::operator delete(block);
  } else {
    ::operator delete (block, std::align_val_t{kHugePage});
  }
}
