// Which texts occur in one text: the text's suffixes in sorted order (a
// suffix array, built by prefix doubling in O(n log n) time and 12 bytes per
// byte of the text), so that each look-up takes time in its own length and
// the logarithm of the text's, however the two overlap. The index holds a
// view of the text, which must outlive it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class SubstringIndex {
 public:
  explicit SubstringIndex(std::string_view text);
  // Whether `part` occurs anywhere in the text (the empty text always does).
  bool contains(std::string_view part) const;

 private:
  std::string_view text;
  std::vector<int32_t> suffixes;
};

// For each of `parts` in order, whether it occurs in `text`. Searching the
// text for every part costs the product of their lengths; past a bound the
// text is read once through the parts' automaton, or, when that would take
// more room than an index of the text, the parts are looked up in the index.
std::vector<bool> occurrences_of(std::string_view text, const std::vector<std::string_view>& parts);
