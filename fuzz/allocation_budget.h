// A cap on what a run may allocate. Some fuzz inputs are legitimately huge (a
// product of products of a few hundred rows); run in full they would be
// reported as out-of-memory or slow units, though the program does what it
// must. While a budget is open, every byte operator new hands out counts,
// freed or not, as a measure of the work done, and so does every allocation;
// past either cap it throws BudgetExceeded (after that, only large
// allocations keep failing), and the caller sets the run aside. A cap on the
// count makes any chosen allocation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

struct BudgetExceeded : std::bad_alloc {
  const char* what() const noexcept override { return "fuzz input exceeded its allocation budget"; }
};

// Starts counting; allocations past `bytes` in all, or past the first
// `allocations`, fail from now on.
void open_allocation_budget(std::size_t bytes, std::size_t allocations = SIZE_MAX);
// Whether some allocation has failed for the open budget.
bool allocation_budget_exceeded();
// Stops counting; true when some allocation failed for the budget.
bool close_allocation_budget();
