#include "text/nearest_name.h"

#include <algorithm>

#include "text/edit_distance.h"

int NearestName::distance_to(std::string_view name) const { return bounded_edit_distance(wanted, name, max_edits); }

void NearestName::offer(std::string_view name, int distance) {
  if (distance >= nearest_distance) return;
  best = name;
  nearest_distance = distance;
}

bool keeps_a_byte(int distance, size_t length, size_t other_length) {
  return distance < static_cast<int>(std::max(length, other_length));
}
