#include "text/name_positions.h"

#include <functional>

namespace {

constexpr int32_t kFree = -1;

}  // namespace

NamePositions::NamePositions(const std::vector<std::string>& names) {
  size_t size = 2;
  while (size < 2 * names.size()) size *= 2;
  slots.assign(size, kFree);
  for (size_t k = 0; k < names.size(); ++k) {
    size_t slot = first_slot(names[k]);
    // A name seen before keeps its first position.
    while (slots[slot] != kFree && names[static_cast<size_t>(slots[slot])] != names[k]) {
      slot = (slot + 1) & (slots.size() - 1);
    }
    if (slots[slot] == kFree) slots[slot] = static_cast<int32_t>(k);
  }
}

size_t NamePositions::first_slot(std::string_view name) const {
  return std::hash<std::string_view>{}(name) & (slots.size() - 1);
}

int32_t NamePositions::find(std::string_view name, const std::vector<std::string>& names) const {
  if (slots.empty()) return kFree;
  for (size_t slot = first_slot(name);; slot = (slot + 1) & (slots.size() - 1)) {
    const int32_t position = slots[slot];
    if (position == kFree || names[static_cast<size_t>(position)] == name) return position;
  }
}
