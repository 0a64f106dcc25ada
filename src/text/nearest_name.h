// The nearest of several names to a wanted one, for "did you mean" hints:
// the names are offered one at a time, and the first at the least edit
// distance within a small bound is kept. A name that would have to be
// rewritten whole is no hint (keeps_a_byte); what else makes one, each
// caller decides before it offers a name. The wanted name is not copied: it
// must outlive the search.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How far a hint may be from the wanted name: two edits catch a swapped or
// doubled byte and most typing slips, without offering unrelated short names.
inline constexpr int kHintEdits = 2;

class NearestName {
 public:
  // A search within `max_edits` edits (0 to kMaxEditBound) of `wanted`.
  explicit NearestName(std::string_view wanted, int max_edits = kHintEdits)
      : wanted(wanted), max_edits(max_edits), nearest_distance(max_edits + 1) {}

  // Whether the length of `name` alone puts it beyond the bound, so that it
  // need not be measured.
  bool out_of_reach(std::string_view name) const {
    return name.size() + static_cast<size_t>(max_edits) < wanted.size() ||
           wanted.size() + static_cast<size_t>(max_edits) < name.size();
  }
  // The edit distance of `name` from the wanted name, or the bound + 1.
  int distance_to(std::string_view name) const;
  // Keeps `name` when `distance` is less than the nearest one's so far.
  void offer(std::string_view name, int distance);
  // The nearest name offered within the bound; empty for none.
  const std::string& nearest() const { return best; }

 private:
  std::string_view wanted;
  int max_edits;
  int nearest_distance;
  std::string best;
};

// Whether `distance` edits leave in place a byte of the longer of two names
// of these lengths: one that would have to be rewritten whole is no hint.
bool keeps_a_byte(int distance, size_t length, size_t other_length);
