#include "graph/strong_components.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr size_t kUnseen = SIZE_MAX;

}  // namespace

StrongComponents::StrongComponents(const std::vector<std::vector<size_t>>& next)
    : next(next), order(next.size(), kUnseen), low(next.size()), component(next.size(), kUnseen) {
  for (size_t root = 0; root < next.size(); ++root) {
    if (order[root] == kUnseen) visit(root);
  }
}

void StrongComponents::enter(size_t node) {
  order[node] = low[node] = counter++;
  open.push_back(node);
  calls.emplace_back(node, 0);
}

void StrongComponents::visit(size_t root) {
  enter(root);
  while (!calls.empty()) {
    const size_t node = calls.back().first;
    const size_t edge = calls.back().second++;
    if (edge < next[node].size()) {
      const size_t target = next[node][edge];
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
void StrongComponents::close(size_t node) {
  if (low[node] != order[node]) return;
  size_t member;
  do {
    member = open.back();
    open.pop_back();
    component[member] = components;
  } while (member != node);
  ++components;
}
