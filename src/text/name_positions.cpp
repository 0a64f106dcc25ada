#include "text/name_positions.h"

namespace {

// The text at a position of `names`, as the slots read it.
auto name_at(const std::vector<std::string>& names) {
  return [&names](uint32_t position) -> std::string_view { return names[position]; };
}

}  // namespace

NamePositions::NamePositions(const std::vector<std::string>& names) {
  const auto text_of = name_at(names);
  for (size_t k = 0; k < names.size(); ++k) {
    // A name seen before keeps its first position.
    if (slots.find(names[k], text_of) == TextSlots::kNone) slots.add(static_cast<uint32_t>(k), text_of);
  }
}

int32_t NamePositions::find(std::string_view name, const std::vector<std::string>& names) const {
  const uint32_t position = slots.find(name, name_at(names));
  return position == TextSlots::kNone ? -1 : static_cast<int32_t>(position);
}
