// How far apart two names are, for "did you mean" hints: the number of byte
// insertions, deletions and substitutions that turn one into the other,
// computed only up to a small bound, so that one comparison costs a few
// steps per byte of the shorter name.
#pragma once

#include <string_view>

// The edit distance between `a` and `b` when it is at most `bound`, otherwise
// bound + 1.
int bounded_edit_distance(std::string_view a, std::string_view b, int bound);
