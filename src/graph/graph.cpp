#include "graph/graph.h"

#include <algorithm>

#include "graph/strong_components.h"

void Graph::Node::add_edge(Node* target) { edges.emplace_back(target); }

void Graph::add_node(std::string name, int32_t number) {
  auto node = std::make_unique<Node>(std::move(name), number);
  Node* raw = node.get();
  raw->sequence = next_sequence++;
  raw->position = nodes.insert(nodes.end(), std::move(node));
  by_name[raw->name].push_back(raw);
  free_nodes.emplace(raw->sequence, raw);
}

void Graph::add_rule(std::string_view head, const std::vector<std::string_view>& atoms) {
  const std::string head_text(head);
  add_missing_node(head_text);
  // Found once: a long head would be hashed again for every atom.
  Node* target = find(head_text);
  for (const std::string_view atom : atoms) {
    const std::string atom_text(atom);
    add_missing_node(atom_text);
    link(find(atom_text), target);
  }
}

void Graph::add_missing_node(const std::string& name) {
  if (!has_node(name)) add_node(name, next_number++);
}

Graph::Node* Graph::find(const std::string& name) const {
  auto found = by_name.find(name);
  return found == by_name.end() ? nullptr : found->second.front();
}

bool Graph::has_node(const std::string& name) const { return find(name) != nullptr; }

void Graph::add_edge(const std::string& from, const std::string& to) {
  Node* source = find(from);
  Node* target = find(to);
  if (source && target) link(source, target);
}

void Graph::link(Node* from, Node* to) {
  from->add_edge(to);
  auto edge = std::prev(from->edges.end());
  edge->incoming_entry = to->incoming.insert(to->incoming.end(), {from, edge});
  if (to->incoming.size() == 1) free_nodes.erase(to->sequence);
}

std::optional<std::string> Graph::find_noinput() const {
  if (free_nodes.empty()) return std::nullopt;
  return free_nodes.begin()->second->name;
}

void Graph::remove_node(const std::string& name) {
  Node* node = find(name);
  if (!node) return;
  unlink_incoming(node);
  unlink_outgoing(node);
  free_nodes.erase(node->sequence);
  std::vector<Node*>& same_name = by_name[node->name];
  same_name.erase(std::find(same_name.begin(), same_name.end(), node));
  if (same_name.empty()) by_name.erase(node->name);
  nodes.erase(node->position);
}

// Erases, from their sources' lists, the edges that lead to `node`.
void Graph::unlink_incoming(Node* node) {
  for (auto& [source, edge] : node->incoming) {
    if (source != node) source->edges.erase(edge);
  }
  node->incoming.clear();
}

// Takes the edges of `node` away from their targets, freeing those that have
// no input left.
void Graph::unlink_outgoing(Node* node) {
  for (Edge& edge : node->edges) {
    Node* target = edge.target;
    if (target == node) continue;  // its entry went with unlink_incoming
    target->incoming.erase(edge.incoming_entry);
    if (target->incoming.empty()) free_nodes.emplace(target->sequence, target);
  }
  node->edges.clear();
}

std::vector<std::string> Graph::node_names() const {
  std::vector<std::string> names;
  names.reserve(nodes.size());
  for (const auto& node : nodes) names.push_back(node->name);
  return names;
}

namespace {

constexpr size_t kUnseen = SIZE_MAX;

bool has_loop(std::span<const uint32_t> targets, uint32_t node) {
  return std::find(targets.begin(), targets.end(), node) != targets.end();
}

// The nodes on a cycle, grouped by component: groups in the order of their
// first nodes, each in node order.
std::vector<std::vector<size_t>> cyclic_groups(const Adjacency& graph) {
  const StrongComponents components(graph);
  const std::vector<uint32_t>& component = components.of_nodes();
  std::vector<size_t> members(graph.size(), 0);
  for (const uint32_t c : component) ++members[c];
  std::vector<std::vector<size_t>> groups;
  std::vector<size_t> group_of(graph.size(), kUnseen);  // by component
  for (uint32_t node = 0; node < graph.size(); ++node) {
    const size_t c = component[node];
    if (members[c] < 2 && !has_loop(graph.next(node), node)) continue;
    if (group_of[c] == kUnseen) {
      group_of[c] = groups.size();
      groups.emplace_back();
    }
    groups[group_of[c]].push_back(node);
  }
  return groups;
}

}  // namespace

std::vector<std::vector<std::string>> Graph::cycles() const {
  std::unordered_map<const Node*, uint32_t> position;
  std::vector<const Node*> by_position;
  for (const auto& node : nodes) {
    position.emplace(node.get(), static_cast<uint32_t>(by_position.size()));
    by_position.push_back(node.get());
  }
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  for (const Node* node : by_position) {
    for (const Edge& edge : node->edges) edges.emplace_back(position[node], position[edge.target]);
  }
  std::vector<std::vector<std::string>> groups;
  for (const std::vector<size_t>& group : cyclic_groups(Adjacency(by_position.size(), edges))) {
    groups.emplace_back();
    for (size_t member : group) groups.back().push_back(by_position[member]->name);
  }
  return groups;
}
