// A directed graph's edges held as one list ordered by source, and where each
// node's edges start in it: a node costs 4 bytes and an edge 4, where a list
// per node would cost a heap block each. Each node's edges keep the order in
// which they were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class Adjacency {
 public:
  // The graph of `nodes` nodes with these edges (from, to), each node's in
  // the order given.
  Adjacency(size_t nodes, const std::vector<std::pair<uint32_t, uint32_t>>& edges);
  size_t size() const { return first.size() - 1; }
  // The targets of the edges that leave `node`, in order.
  std::span<const uint32_t> next(size_t node) const {
    return {targets.data() + first[node], targets.data() + first[node + 1]};
  }

 private:
  std::vector<uint32_t> first;  // one more than the nodes
  std::vector<uint32_t> targets;
};
