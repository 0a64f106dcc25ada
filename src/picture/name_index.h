// The distinct names of a picture's nodes, in the order they first came,
// found by name: views of texts that must outlive the index, and their
// places sorted by name, so that a node costs 20 bytes and finding one a
// binary search. Of equal names the first is the node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class NameIndex {
 public:
  // Keeps the first of each name of `names`, in their order.
  explicit NameIndex(const std::vector<std::string_view>& names);
  // How many distinct names there are.
  size_t size() const { return names.size(); }
  // The k-th distinct name.
  std::string_view name(size_t k) const { return names[k]; }
  // The place of `name`; throws std::out_of_range for a name it does not hold.
  size_t at(std::string_view name) const;

 private:
  std::vector<std::string_view> names;
  std::vector<uint32_t> sorted;  // places in `names`, by name
};
