#include "graph/strong_components.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr uint32_t kUnseen = UINT32_MAX;

}  // namespace

StrongComponents::StrongComponents(const Adjacency& graph)
    : graph(graph), order(graph.size(), kUnseen), low(graph.size()), component(graph.size(), kUnseen) {
  // Every node is numbered in 32 bits, and none is kUnseen.
  if (graph.size() >= kUnseen) throw std::length_error("graph too large");
  for (uint32_t root = 0; root < graph.size(); ++root) {
    if (order[root] == kUnseen) visit(root);
  }
  // Only the components are read afterwards: the walk's lists, as long as
  // the graph, go now rather than with the whole.
  order = std::vector<uint32_t>();
  low = std::vector<uint32_t>();
  open = std::vector<uint32_t>();
  calls = std::vector<std::pair<uint32_t, uint32_t>>();
}

void StrongComponents::enter(uint32_t node) {
  order[node] = low[node] = counter++;
  open.push_back(node);
  calls.emplace_back(node, 0);
}

void StrongComponents::visit(uint32_t root) {
  enter(root);
  while (!calls.empty()) {
    const uint32_t node = calls.back().first;
    const uint32_t edge = calls.back().second++;
    const std::span<const uint32_t> next = graph.next(node);
    if (edge < next.size()) {
      const uint32_t target = next[edge];
      if (order[target] == kUnseen) {
        enter(target);
      } else if (component[target] == kUnseen) {
        low[node] = std::min(low[node], order[target]);
      }
      continue;
    }
    calls.pop_back();
    close(node);
    if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[node]);
  }
}

// A node whose edges are all followed closes its component if it is the
// component's first.
void StrongComponents::close(uint32_t node) {
  if (low[node] != order[node]) return;
  uint32_t member;
  do {
    member = open.back();
    open.pop_back();
    component[member] = components;
  } while (member != node);
  ++components;
}
