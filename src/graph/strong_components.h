// The strongly connected components of a directed graph given as lists of
// successors (Tarjan's algorithm, without recursion, so that a long chain
// cannot exhaust the stack): linear in nodes and edges. Components are
// numbered in the order they close, and a component closes only after every
// component it reaches: a successor's component has a number no greater.
#pragma once

#include <cstddef>
#include <vector>

class StrongComponents {
 public:
  // The components of the graph in which node k leads to every node of
  // `next[k]`.
  explicit StrongComponents(const std::vector<std::vector<size_t>>& next);
  // The component of each node, numbered 0, 1, ...
  const std::vector<size_t>& of_nodes() const { return component; }
  // How many components there are.
  size_t count() const { return components; }

 private:
  void enter(size_t node);
  void visit(size_t root);
  void close(size_t node);

  const std::vector<std::vector<size_t>>& next;
  std::vector<size_t> order, low, component;
  std::vector<size_t> open;                      // entered, no component yet
  std::vector<std::pair<size_t, size_t>> calls;  // node, next edge to follow
  size_t counter = 0;
  size_t components = 0;
};
