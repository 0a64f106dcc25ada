// The first position of each name in a list of names, found by a view of a
// name: the positions held as TextSlots, which read the names in the list
// itself (8 to 16 bytes a name, where a map of copies takes 60 or more).
// The list is passed to each look-up, so that the index stays valid while
// the list's owner moves; it must not change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_slots.h"

class NamePositions {
 public:
  NamePositions() = default;
  explicit NamePositions(const std::vector<std::string>& names);
  // The first position of `name` in `names` (the list indexed), or -1 when
  // it is not there.
  int32_t find(std::string_view name, const std::vector<std::string>& names) const;
  bool empty() const { return slots.empty(); }

 private:
  TextSlots slots;
};
