// How far apart two names are, for "did you mean" hints: the number of byte
// insertions, deletions and substitutions that turn one into the other,
// computed only up to a small bound, in a band of the usual table that is
// 2 * bound + 1 cells wide: a few steps per byte of the shorter name and no
// allocation.
#pragma once

#include <string_view>

// The largest bound that bounded_edit_distance takes.
inline constexpr int kMaxEditBound = 4;

// The edit distance between `a` and `b` when it is at most `bound` (0 to
// kMaxEditBound), otherwise bound + 1.
int bounded_edit_distance(std::string_view a, std::string_view b, int bound);
