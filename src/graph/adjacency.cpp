#include "graph/adjacency.h"

Adjacency::Adjacency(size_t nodes, const std::vector<std::pair<uint32_t, uint32_t>>& edges)
    : first(nodes + 1, 0), targets(edges.size()) {
  for (const auto& [from, to] : edges) ++first[from + 1];
  for (size_t node = 0; node < nodes; ++node) first[node + 1] += first[node];
  // Each edge goes to the next free place of its source: a stable sort by
  // source, in one pass.
  std::vector<uint32_t> free(first.begin(), first.end() - 1);
  for (const auto& [from, to] : edges) targets[free[from]++] = to;
}
