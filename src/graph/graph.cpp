#include "graph/graph.h"

#include <algorithm>

void Graph::Node::add_edge(Node* target) { edges.emplace_back(target); }

void Graph::add_node(std::string name, int32_t number) {
  auto node = std::make_unique<Node>(std::move(name), number);
  Node* raw = node.get();
  raw->sequence = next_sequence++;
  raw->position = nodes.insert(nodes.end(), std::move(node));
  by_name[raw->name].push_back(raw);
  free_nodes.emplace(raw->sequence, raw);
}

void Graph::add_rule(const std::string& head, const std::vector<std::string>& atoms) {
  add_missing_node(head);
  for (const std::string& atom : atoms) {
    add_missing_node(atom);
    add_edge(atom, head);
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
