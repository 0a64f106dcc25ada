#include "allocation_budget.h"

#include <cstdlib>

namespace {

bool budget_open = false;
bool budget_exceeded = false;
std::size_t budget_left = 0;
std::size_t allocations_left = 0;

// Once the budget is exceeded, allocations this small still succeed: the
// work of a run piles up in growing containers, whose blocks soon pass this
// size and keep failing, while the code that reports a crash (libFuzzer
// saving the input) needs a few small ones.
constexpr std::size_t kSmallAllocation = std::size_t{64} << 10;

// Charges an allocation to the open budget; false when it does not fit. An
// exceeded budget stays exceeded, so that a failure swallowed by a stream
// cannot be followed by a run that looks complete.
bool charge(std::size_t bytes) {
  if (!budget_open) return true;
  if (budget_exceeded) return bytes < kSmallAllocation;
  if (bytes > budget_left || allocations_left == 0) {
    budget_exceeded = true;
    return false;
  }
  budget_left -= bytes;
  --allocations_left;
  return true;
}

void* allocate(std::size_t bytes) {
  if (!charge(bytes)) throw BudgetExceeded();
  if (void* block = std::malloc(bytes ? bytes : 1)) return block;
  throw std::bad_alloc();
}

void* allocate_nothrow(std::size_t bytes) noexcept { return charge(bytes) ? std::malloc(bytes ? bytes : 1) : nullptr; }

void* aligned_nothrow(std::size_t bytes, std::align_val_t alignment) noexcept {
  if (!charge(bytes)) return nullptr;
  // aligned_alloc wants a size that is a non-zero multiple of the alignment.
  const auto align = static_cast<std::size_t>(alignment);
  return std::aligned_alloc(align, bytes == 0 ? align : (bytes + align - 1) / align * align);
}

void* allocate_aligned(std::size_t bytes, std::align_val_t alignment) {
  if (void* block = aligned_nothrow(bytes, alignment)) return block;
  if (budget_exceeded) throw BudgetExceeded();
  throw std::bad_alloc();
}

}  // namespace

void open_allocation_budget(std::size_t bytes, std::size_t allocations) {
  budget_open = true;
  budget_exceeded = false;
  budget_left = bytes;
  allocations_left = allocations;
}

bool allocation_budget_exceeded() { return budget_open && budget_exceeded; }

bool close_allocation_budget() {
  budget_open = false;
  return budget_exceeded;
}

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocate_nothrow(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocate_nothrow(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void* operator new(std::size_t bytes, std::align_val_t alignment) { return allocate_aligned(bytes, alignment); }
void* operator new[](std::size_t bytes, std::align_val_t alignment) { return allocate_aligned(bytes, alignment); }
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return aligned_nothrow(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return aligned_nothrow(bytes, alignment);
}
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
