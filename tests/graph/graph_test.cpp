#include "graph/graph.h"

#include <gtest/gtest.h>

namespace {

// Drains the graph the way the driver does, stopping when no node is free.
std::vector<std::string> evaluation_order(Graph& graph) {
  std::vector<std::string> order;
  while (graph.size() != 0) {
    const std::optional<std::string_view> next = graph.find_noinput();
    if (!next) break;
    order.emplace_back(*next);
    graph.remove_node(*next);
  }
  return order;
}

// The name of node i of a chain. Appended rather than written "n" + text,
// which g++ 12 at -O3 wrongly warns may overlap (-Wrestrict).
std::string chain_node(int i) {
  std::string name = "n";
  name += std::to_string(i);
  return name;
}

void build_example(Graph& graph) {
  graph.add_node("a(X)", 1);
  graph.add_node("b(X)", 2);
  graph.add_edge("b(X)", "a(X)");
  graph.add_node("c(X)", 3);
  graph.add_edge("a(X)", "c(X)");
  graph.add_node("d(X)", 4);
  graph.add_edge("d(X)", "c(X)");
}

}  // namespace

TEST(Graph, EmptyGraph) {
  Graph graph;
  EXPECT_EQ(graph.size(), 0u);
  EXPECT_FALSE(graph.has_node("a"));
  EXPECT_EQ(graph.find_noinput(), std::nullopt);
}

TEST(Graph, TakesTheEarliestCreatedFreeNodeEveryTime) {
  Graph graph;
  build_example(graph);
  // b and d are free at first, and b is older. Removing b frees a, which was created before d, so
  // a comes ahead of d although d was free all along.
  EXPECT_EQ(evaluation_order(graph), (std::vector<std::string>{"b(X)", "a(X)", "d(X)", "c(X)"}));
  EXPECT_EQ(graph.size(), 0u);
}

TEST(Graph, NodesWithoutEdgesComeInCreationOrderAndNamesAreExact) {
  Graph graph;
  for (const char* name : {"q(X)", " q(X)", "q(Y)", "no"}) graph.add_node(name, 0);
  EXPECT_TRUE(graph.has_node(" q(X)"));
  EXPECT_FALSE(graph.has_node("q(Z)"));
  EXPECT_EQ(evaluation_order(graph), (std::vector<std::string>{"q(X)", " q(X)", "q(Y)", "no"}));
}

TEST(Graph, SelfEdgeIsAnInputAndCyclesLeaveNoFreeNode) {
  Graph self;
  self.add_node("p(X)", 1);
  self.add_edge("p(X)", "p(X)");
  EXPECT_EQ(self.targets_of("p(X)"), std::vector<std::string>{"p(X)"});
  EXPECT_EQ(self.find_noinput(), std::nullopt);

  Graph cycle;
  cycle.add_node("x", 1);
  cycle.add_node("a", 2);
  cycle.add_node("b", 3);
  cycle.add_edge("a", "b");
  cycle.add_edge("b", "a");
  EXPECT_EQ(evaluation_order(cycle), std::vector<std::string>{"x"});
  EXPECT_EQ(cycle.node_names(), (std::vector<std::string_view>{"a", "b"}));
}

TEST(Graph, DuplicateEdgesAreKeptAndAllRemovedWithTheirTarget) {
  Graph graph;
  graph.add_node("h", 1);
  graph.add_node("s", 2);
  graph.add_node("t", 3);
  graph.add_edge("s", "h");
  graph.add_edge("s", "t");
  graph.add_edge("s", "h");
  EXPECT_EQ(graph.targets_of("s"), (std::vector<std::string>{"h", "t", "h"}));
  graph.remove_node("h");
  EXPECT_EQ(graph.targets_of("s"), std::vector<std::string>{"t"});
  // Removing s frees t, which had no other input.
  EXPECT_EQ(graph.find_noinput(), "s");
  graph.remove_node("s");
  EXPECT_EQ(graph.find_noinput(), "t");
}

TEST(Graph, RemovingAnUnknownNameChangesNothing) {
  Graph graph;
  build_example(graph);
  graph.remove_node("no");
  // The source zz does not exist, so no edge may come of this. If it counted as an input of a(X),
  // removing b(X) would no longer free a(X) and the order below would stop early.
  graph.add_edge("zz", "a(X)");
  EXPECT_EQ(graph.size(), 4u);
  EXPECT_EQ(evaluation_order(graph), (std::vector<std::string>{"b(X)", "a(X)", "d(X)", "c(X)"}));
}

TEST(Graph, ADuplicateNameFindsTheEarlierNodeUntilItIsRemoved) {
  Graph graph;
  graph.add_node("p", 1);
  graph.add_node("p", 2);
  graph.add_node("s", 3);
  graph.add_edge("s", "p");
  EXPECT_EQ(graph.number_of("p"), 1);
  EXPECT_EQ(graph.find_noinput(), "p");  // the second p is still free
  graph.remove_node("p");
  EXPECT_EQ(graph.number_of("p"), 2);
  EXPECT_EQ(graph.find_noinput(), "p");
}

TEST(Graph, LongChainDrainsInOrder) {
  Graph graph;
  const int n = 20000;
  // The graph views its names.
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(chain_node(i));
  for (int i = 0; i < n; ++i) graph.add_node(names[static_cast<size_t>(i)], i + 1);
  for (int i = n - 1; i > 0; --i) graph.add_edge(chain_node(i), chain_node(i - 1));
  const std::vector<std::string> order = evaluation_order(graph);
  ASSERT_EQ(order.size(), static_cast<size_t>(n));
  EXPECT_EQ(order.front(), chain_node(n - 1));
  EXPECT_EQ(order.back(), "n0");
}

TEST(Graph, AddRuleNumbersNewNodesInOrderAndLinksEveryAtomToTheHead) {
  Graph graph;
  graph.add_rule("a(X)", {"b(X)", "b(X)"});
  graph.add_rule("c(X)", {"a(X)", "d(X)", "c(X)"});
  EXPECT_EQ(graph.node_names(), (std::vector<std::string_view>{"a(X)", "b(X)", "c(X)", "d(X)"}));
  EXPECT_EQ(graph.number_of("d(X)"), 4);
  EXPECT_EQ(graph.targets_of("b(X)"), (std::vector<std::string>{"a(X)", "a(X)"}));
  EXPECT_EQ(graph.targets_of("c(X)"), (std::vector<std::string>{"c(X)"}));
  EXPECT_EQ(evaluation_order(graph), (std::vector<std::string>{"b(X)", "a(X)", "d(X)"}));
}

TEST(Graph, CyclesAreGroupedByComponentInCreationOrder) {
  Graph graph;
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) graph.add_node(name, 0);
  graph.add_edge("a", "b");
  graph.add_edge("b", "a");
  graph.add_edge("b", "c");  // c lies between two cycles, on neither
  graph.add_edge("c", "e");
  graph.add_edge("e", "d");
  graph.add_edge("d", "e");
  graph.add_edge("f", "f");
  graph.add_edge("g", "a");  // g leads into a cycle
  EXPECT_EQ(graph.cycles(), (std::vector<std::vector<std::string_view>>{{"a", "b"}, {"d", "e"}, {"f"}}));
}

TEST(Graph, NoCyclesWithoutThem) {
  Graph graph;
  build_example(graph);
  EXPECT_TRUE(graph.cycles().empty());
  EXPECT_TRUE(Graph().cycles().empty());
}

TEST(Graph, ACycleOfManyNodesIsFoundWithoutDeepRecursion) {
  Graph graph;
  const int n = 300000;
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) names.push_back(std::to_string(k));
  for (int k = 0; k < n; ++k) graph.add_node(names[static_cast<size_t>(k)], k);
  for (int k = 0; k < n; ++k) graph.add_edge(std::to_string(k), std::to_string((k + 1) % n));
  const std::vector<std::vector<std::string_view>> cycles = graph.cycles();
  ASSERT_EQ(cycles.size(), 1u);
  EXPECT_EQ(cycles[0].size(), static_cast<size_t>(n));
  EXPECT_EQ(cycles[0].front(), "0");
  EXPECT_EQ(cycles[0].back(), "299999");
}

// Freedom is judged when a node is asked for: a free node that gains an
// input waits for it, and a node freed, bound again and freed again comes
// up once, in its place by creation.
TEST(Graph, ANodeThatGainsAnInputAfterItWasFreeWaitsForIt) {
  Graph graph;
  for (const char* name : {"a", "b", "c", "d"}) graph.add_node(name, 0);
  EXPECT_EQ(graph.find_noinput(), "a");
  graph.add_edge("b", "a");
  graph.add_edge("c", "a");
  EXPECT_EQ(graph.find_noinput(), "b");
  graph.remove_node("b");
  EXPECT_EQ(graph.find_noinput(), "c");  // a still waits for c
  graph.add_edge("d", "c");
  EXPECT_EQ(graph.find_noinput(), "d");
  graph.remove_node("d");
  graph.remove_node("c");
  EXPECT_EQ(graph.find_noinput(), "a");
  graph.remove_node("a");
  EXPECT_EQ(graph.find_noinput(), std::nullopt);
  EXPECT_EQ(graph.size(), 0u);
  EXPECT_TRUE(graph.node_names().empty());
}

TEST(Graph, NamesAreFoundThroughGrowthRemovalsAndRepeats) {
  // Two nodes of each name, many names: the table of names grows past its
  // first sizes, and removing a name's first node finds its second, its
  // last leaves no node, and a name added again is found anew.
  Graph graph;
  const int n = 2000;
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) names.push_back(std::string("n").append(std::to_string(k)));
  for (int k = 0; k < n; ++k) graph.add_node(names[static_cast<size_t>(k)], k);
  for (int k = 0; k < n; ++k) graph.add_node(names[static_cast<size_t>(k)], n + k);
  for (int k = 0; k < n; k += 2) graph.remove_node(names[static_cast<size_t>(k)]);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(graph.number_of(names[static_cast<size_t>(k)]), k % 2 == 0 ? n + k : k) << k;
  }
  for (int k = 0; k < n; k += 2) graph.remove_node(names[static_cast<size_t>(k)]);
  for (int k = 0; k < n; ++k) EXPECT_EQ(graph.has_node(names[static_cast<size_t>(k)]), k % 2 == 1) << k;
  EXPECT_EQ(graph.size(), static_cast<size_t>(n));
  for (int k = 0; k < n; k += 2) graph.add_node(names[static_cast<size_t>(k)], 3 * n + k);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(graph.number_of(names[static_cast<size_t>(k)]), k % 2 == 0 ? 3 * n + k : k) << k;
  }
  EXPECT_FALSE(graph.has_node("n"));
  EXPECT_FALSE(graph.number_of(std::to_string(n)).has_value());
}
