#include "picture/name_index.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

NameIndex::NameIndex(const std::vector<std::string_view>& given) {
  std::vector<uint32_t> by_name(given.size());
  std::iota(by_name.begin(), by_name.end(), uint32_t{0});
  std::stable_sort(by_name.begin(), by_name.end(), [&given](uint32_t a, uint32_t b) { return given[a] < given[b]; });
  // The first place of each name, then those places in their order.
  const auto repeat = [&given](uint32_t a, uint32_t b) { return given[a] == given[b]; };
  by_name.erase(std::unique(by_name.begin(), by_name.end(), repeat), by_name.end());
  std::vector<uint32_t> firsts = by_name;
  std::sort(firsts.begin(), firsts.end());
  names.reserve(firsts.size());
  for (const uint32_t place : firsts) names.push_back(given[place]);
  // by_name, still in name order, renumbered from places in `given` to
  // places in `names`.
  for (uint32_t& place : by_name) {
    place = static_cast<uint32_t>(std::lower_bound(firsts.begin(), firsts.end(), place) - firsts.begin());
  }
  sorted = std::move(by_name);
}

size_t NameIndex::at(std::string_view name) const {
  const auto found =
      std::lower_bound(sorted.begin(), sorted.end(), name,
                       [this](uint32_t place, std::string_view wanted) { return names[place] < wanted; });
  if (found == sorted.end() || names[*found] != name) throw std::out_of_range("no node of this name");
  return *found;
}
