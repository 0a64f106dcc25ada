// The dependency graph of the rules: one node per distinct atom text, an edge
// from every body atom to the head of its rule. Nodes leave in topological
// order, the earliest-created free node first; a count of inputs per node and
// a heap of the free nodes by creation make each step cost O(log n + degree).
// A node costs a view of its name and a few numbers, an edge 8 bytes: the
// edges of all nodes share one list, each node's chained in the order they
// were added; a name finds its first node through a table of 4-byte slots
// (open addressing, at most half full). The names are the caller's (the
// rule lines' texts), which must outlive the graph.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

class Graph {
 public:
  Graph() = default;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // Appends a node; does not check whether the name is present already.
  // The graph views the name.
  void add_node(std::string_view name, int32_t number);
  // Adds an edge between the first nodes with these names; unknown names are
  // ignored.
  void add_edge(std::string_view from, std::string_view to);
  // Adds one rule: a node for its head and for each body atom not yet in the
  // graph, numbered on from the last node created, and an edge from every
  // atom to the head, in the order given.
  void add_rule(std::string_view head, const std::vector<std::string_view>& atoms);
  // The same, the atoms given one by one to the function that `each_atom`
  // calls with each, so that a long body needs no list of them.
  template <typename EachAtom>
  void add_rule_atoms(std::string_view head, EachAtom each_atom) {
    // Found once: a long head would be hashed again for every atom.
    const uint32_t target = add_missing_node(head);
    each_atom([this, target](std::string_view atom) { link(add_missing_node(atom), target); });
  }
  // Makes room for `count` edges in all: edges counted before they are
  // added are never held twice while their list grows.
  void reserve_edges(size_t count) { edges.reserve(count); }
  // Whether some node left has exactly this name.
  bool has_node(std::string_view name) const { return find(name) != kNone; }
  // The number of the first node left with this name, if any.
  std::optional<int32_t> number_of(std::string_view name) const;
  // The names of the nodes that the edges of the first node with this name
  // lead to, in the order the edges were added.
  std::vector<std::string> targets_of(std::string_view name) const;
  // The number of nodes left.
  size_t size() const { return left; }
  // The name of the earliest-created node that no edge leads to, if any.
  std::optional<std::string_view> find_noinput() const;
  // Removes every edge leading to the named node, then the node; an unknown
  // name leaves the graph unchanged.
  void remove_node(std::string_view name);
  // The names of the nodes left, in creation order.
  std::vector<std::string_view> node_names() const;
  // The nodes that lie on a cycle, one group per strongly connected set of
  // them (a node with an edge to itself is a group of its own); each group in
  // creation order, the groups in the order of their first nodes. The names
  // view those the nodes were given.
  std::vector<std::vector<std::string_view>> cycles() const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // A slot whose name has no node left; looking for a name goes past it.
  static constexpr uint32_t kGone = UINT32_MAX - 1;
  struct Node {
    std::string_view name;
    int32_t number = 0;
    uint32_t inputs = 0;          // edges from nodes left, itself too
    uint32_t same_name = kNone;   // the next node of this name
    uint32_t first_edge = kNone;  // its edges, chained through `edges`
    uint32_t last_edge = kNone;
    bool removed = false;
  };
  struct Edge {
    uint32_t target;
    uint32_t next = kNone;  // the node's next edge
  };

  uint32_t find(std::string_view name) const;
  // The slot that holds the first node of this name, or the empty slot
  // where it would go; `slots` must not be empty.
  size_t slot_of(std::string_view name) const;
  // Makes room in `slots` for one more name.
  void make_room();
  uint32_t add_missing_node(std::string_view name);
  void link(uint32_t from, uint32_t to);
  // The edges of `node` that lead to nodes left, in order.
  template <typename Visit>
  void for_each_target(uint32_t node, Visit visit) const;

  std::vector<Node> nodes;
  std::vector<Edge> edges;
  // The first node left of each name, kNone when empty, or kGone.
  std::vector<uint32_t> slots;
  // The slots not empty, kGone ones too.
  size_t slots_used = 0;
  // The nodes that became free, earliest first; one that gained an input
  // or left since is passed over when it comes up.
  mutable std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<>> free_nodes;
  size_t left = 0;
  int32_t next_number = 1;
};
