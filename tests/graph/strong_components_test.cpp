#include "graph/strong_components.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "graph/adjacency.h"

namespace {

using Edges = std::vector<std::pair<uint32_t, uint32_t>>;

// The nodes of each component, the components in the order of their first
// nodes.
std::vector<std::vector<uint32_t>> groups_of(const StrongComponents& components) {
  std::map<uint32_t, size_t> place;
  std::vector<std::vector<uint32_t>> groups;
  const std::vector<uint32_t>& of = components.of_nodes();
  for (uint32_t node = 0; node < of.size(); ++node) {
    const auto [at, added] = place.emplace(of[node], groups.size());
    if (added) groups.emplace_back();
    groups[at->second].push_back(node);
  }
  return groups;
}

}  // namespace

// Each node's edges come out in the order they were given, wherever they
// stood among the others.
TEST(Adjacency, KeepsEachNodesEdgesInTheirOrder) {
  const Adjacency graph(4, {{2, 1}, {0, 3}, {2, 0}, {0, 1}, {2, 2}, {0, 3}});
  ASSERT_EQ(graph.size(), 4u);
  const std::vector<std::vector<uint32_t>> expected{{3, 1, 3}, {}, {1, 0, 2}, {}};
  for (size_t node = 0; node < expected.size(); ++node) {
    const std::span<const uint32_t> next = graph.next(node);
    EXPECT_EQ(std::vector<uint32_t>(next.begin(), next.end()), expected[node]) << node;
  }
}

// The components, and a successor's component never numbered above its
// source's: the order in which the fixpoints are taken relies on it.
TEST(StrongComponents, GroupsNodesThatReachEachOtherAndNumbersSuccessorsFirst) {
  struct Case {
    size_t nodes;
    Edges edges;
    std::vector<std::vector<uint32_t>> groups;
  };
  const Case cases[] = {
      {1, {}, {{0}}},
      {1, {{0, 0}}, {{0}}},
      {3, {{0, 1}, {1, 2}}, {{0}, {1}, {2}}},
      {3, {{0, 1}, {1, 2}, {2, 0}}, {{0, 1, 2}}},
      {5, {{0, 1}, {1, 0}, {1, 2}, {2, 3}, {3, 2}, {4, 4}}, {{0, 1}, {2, 3}, {4}}},
      {6, {{5, 0}, {0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 3}, {2, 3}}, {{0, 1, 2}, {3, 4}, {5}}},
  };
  for (const Case& c : cases) {
    const Adjacency graph(c.nodes, c.edges);
    const StrongComponents components(graph);
    EXPECT_EQ(groups_of(components), c.groups) << c.nodes;
    EXPECT_EQ(components.count(), c.groups.size());
    for (const auto& [from, to] : c.edges) {
      EXPECT_LE(components.of_nodes()[to], components.of_nodes()[from]) << from << "->" << to;
    }
  }
}

// A chain far longer than any stack could follow by recursion.
TEST(StrongComponents, ALongChainAndItsClosingEdgeNeedNoStack) {
  const uint32_t length = 1000000;
  Edges edges;
  for (uint32_t k = 0; k + 1 < length; ++k) edges.emplace_back(k, k + 1);
  EXPECT_EQ(StrongComponents(Adjacency(length, edges)).count(), length);
  edges.emplace_back(length - 1, 0);
  EXPECT_EQ(StrongComponents(Adjacency(length, edges)).count(), 1u);
}
