// The dependency graph of the rules: one node per distinct atom text, an edge
// from every body atom to the head of its rule. Nodes leave in topological
// order, the earliest-created free node first; a count of inputs per node and
// the free nodes kept in creation order make each step cost O(log n + degree).
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Graph {
 public:
  class Node;

  // An edge leads from the node whose list holds it to `target`.
  class Edge {
   public:
    explicit Edge(Node* target) : target(target) {}
    Node* get_target() const { return target; }

   private:
    friend class Graph;
    Node* target;
    std::list<std::pair<Node*, std::list<Edge>::iterator>>::iterator incoming_entry;
  };

  // One atom text with the edges that leave it, in the order they were added.
  class Node {
   public:
    Node(std::string name, int32_t number) : number(number), name(std::move(name)) {}
    // Appends an edge to `target`; no duplicate check.
    void add_edge(Node* target);
    std::string get_name() const { return name; }
    const std::list<Edge>& get_edges() const { return edges; }
    int32_t get_number() const { return number; }

   private:
    friend class Graph;
    int32_t number;
    std::string name;
    std::list<Edge> edges;
    // The edges of other nodes (or of this one) that lead here.
    std::list<std::pair<Node*, std::list<Edge>::iterator>> incoming;
    uint64_t sequence = 0;
    std::list<std::unique_ptr<Node>>::iterator position;
  };

  Graph() = default;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // Appends a node; does not check whether the name is present already.
  void add_node(std::string name, int32_t number);
  // Adds an edge between the first nodes with these names; unknown names are
  // ignored.
  void add_edge(const std::string& from, const std::string& to);
  // Adds one rule: a node for its head and for each body atom not yet in the
  // graph, numbered on from the last node created, and an edge from every
  // atom to the head, in the order given.
  void add_rule(std::string_view head, const std::vector<std::string_view>& atoms);
  // Whether some node has exactly this name.
  bool has_node(const std::string& name) const;
  // The first node with this name, or null.
  const Node* get_node(const std::string& name) const { return find(name); }
  // The number of nodes left.
  size_t size() const { return nodes.size(); }
  // The name of the earliest-created node that no edge leads to, if any.
  std::optional<std::string> find_noinput() const;
  // Removes every edge leading to the named node, then the node; an unknown
  // name leaves the graph unchanged.
  void remove_node(const std::string& name);
  // The names of the nodes left, in creation order.
  std::vector<std::string> node_names() const;
  // The nodes that lie on a cycle, one group per strongly connected set of
  // them (a node with an edge to itself is a group of its own); each group in
  // creation order, the groups in the order of their first nodes.
  std::vector<std::vector<std::string>> cycles() const;

 private:
  Node* find(const std::string& name) const;
  void add_missing_node(const std::string& name);
  void link(Node* from, Node* to);
  void unlink_outgoing(Node* node);
  void unlink_incoming(Node* node);

  std::list<std::unique_ptr<Node>> nodes;
  std::unordered_map<std::string, std::vector<Node*>> by_name;
  std::map<uint64_t, Node*> free_nodes;
  uint64_t next_sequence = 0;
  int32_t next_number = 1;
};
