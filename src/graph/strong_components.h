// The strongly connected components of a directed graph (Tarjan's algorithm,
// without recursion, so that a long chain cannot exhaust the stack): linear
// in nodes and edges. Components are numbered in the order they close, and a
// component closes only after every component it reaches: a successor's
// component has a number no greater.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "graph/adjacency.h"

class StrongComponents {
 public:
  // The components of `graph`.
  explicit StrongComponents(const Adjacency& graph);
  // The component of each node, numbered 0, 1, ...
  const std::vector<uint32_t>& of_nodes() const { return component; }
  // How many components there are.
  size_t count() const { return components; }

 private:
  void enter(uint32_t node);
  void visit(uint32_t root);
  void close(uint32_t node);

  const Adjacency& graph;
  // The walk's lists, emptied when the components are known.
  std::vector<uint32_t> order, low, component;
  std::vector<uint32_t> open;                        // entered, no component yet
  std::vector<std::pair<uint32_t, uint32_t>> calls;  // node, next edge to follow
  uint32_t counter = 0;
  uint32_t components = 0;
};
