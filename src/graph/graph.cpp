#include "graph/graph.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

#include "graph/adjacency.h"
#include "graph/strong_components.h"

void Graph::add_node(std::string_view name, int32_t number) {
  // Nodes and edges are numbered in 32 bits, and none is kNone.
  if (nodes.size() >= kNone - 1) throw std::length_error("graph too large");
  const auto index = static_cast<uint32_t>(nodes.size());
  Node& node = nodes.emplace_back();
  node.name = name;
  node.number = number;
  make_room();
  const size_t slot = slot_of(name);
  if (slots[slot] == kNone) {
    slots[slot] = index;
    ++slots_used;
  } else {
    uint32_t last = slots[slot];
    while (nodes[last].same_name != kNone) last = nodes[last].same_name;
    nodes[last].same_name = index;
  }
  free_nodes.push(index);
  ++left;
}

void Graph::add_rule(std::string_view head, const std::vector<std::string_view>& atoms) {
  add_rule_atoms(head, [&atoms](const auto& add) {
    for (const std::string_view atom : atoms) add(atom);
  });
}

uint32_t Graph::add_missing_node(std::string_view name) {
  const uint32_t found = find(name);
  if (found != kNone) return found;
  add_node(name, next_number++);
  return static_cast<uint32_t>(nodes.size() - 1);
}

uint32_t Graph::find(std::string_view name) const { return slots.empty() ? kNone : slots[slot_of(name)]; }

size_t Graph::slot_of(std::string_view name) const {
  const size_t mask = slots.size() - 1;
  for (size_t k = std::hash<std::string_view>{}(name)&mask;; k = (k + 1) & mask) {
    const uint32_t node = slots[k];
    if (node == kNone || (node != kGone && nodes[node].name == name)) return k;
  }
}

void Graph::make_room() {
  if ((slots_used + 1) * 2 <= slots.size()) return;
  std::vector<uint32_t> old(std::max<size_t>(16, slots.size() * 2), kNone);
  old.swap(slots);
  slots_used = 0;
  // The names left are distinct: each goes to the first empty slot.
  for (const uint32_t node : old) {
    if (node == kNone || node == kGone) continue;
    slots[slot_of(nodes[node].name)] = node;
    ++slots_used;
  }
}

void Graph::add_edge(std::string_view from, std::string_view to) {
  const uint32_t source = find(from);
  const uint32_t target = find(to);
  if (source != kNone && target != kNone) link(source, target);
}

void Graph::link(uint32_t from, uint32_t to) {
  if (edges.size() >= kNone) throw std::length_error("graph too large");
  const auto edge = static_cast<uint32_t>(edges.size());
  edges.push_back({to});
  Node& source = nodes[from];
  (source.last_edge == kNone ? source.first_edge : edges[source.last_edge].next) = edge;
  source.last_edge = edge;
  ++nodes[to].inputs;
}

template <typename Visit>
void Graph::for_each_target(uint32_t node, Visit visit) const {
  for (uint32_t edge = nodes[node].first_edge; edge != kNone; edge = edges[edge].next) {
    if (!nodes[edges[edge].target].removed) visit(edges[edge].target);
  }
}

std::optional<int32_t> Graph::number_of(std::string_view name) const {
  const uint32_t node = find(name);
  if (node == kNone) return std::nullopt;
  return nodes[node].number;
}

std::vector<std::string> Graph::targets_of(std::string_view name) const {
  std::vector<std::string> targets;
  const uint32_t node = find(name);
  if (node != kNone) for_each_target(node, [&](uint32_t target) { targets.emplace_back(nodes[target].name); });
  return targets;
}

std::optional<std::string_view> Graph::find_noinput() const {
  while (!free_nodes.empty()) {
    const Node& node = nodes[free_nodes.top()];
    if (!node.removed && node.inputs == 0) return node.name;
    free_nodes.pop();
  }
  return std::nullopt;
}

void Graph::remove_node(std::string_view name) {
  const uint32_t index = find(name);
  if (index == kNone) return;
  Node& node = nodes[index];
  // The edges that lead here go with it: a removed node is no target.
  node.removed = true;
  --left;
  for_each_target(index, [&](uint32_t target) {
    if (--nodes[target].inputs == 0) free_nodes.push(target);
  });
  slots[slot_of(name)] = node.same_name == kNone ? kGone : node.same_name;
}

std::vector<std::string_view> Graph::node_names() const {
  std::vector<std::string_view> names;
  names.reserve(left);
  for (const Node& node : nodes) {
    if (!node.removed) names.push_back(node.name);
  }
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

std::vector<std::vector<std::string_view>> Graph::cycles() const {
  // The nodes left, numbered again from 0 in creation order.
  std::vector<uint32_t> position(nodes.size(), kNone);
  std::vector<uint32_t> by_position;
  by_position.reserve(left);
  for (uint32_t k = 0; k < nodes.size(); ++k) {
    if (nodes[k].removed) continue;
    position[k] = static_cast<uint32_t>(by_position.size());
    by_position.push_back(k);
  }
  std::vector<std::pair<uint32_t, uint32_t>> live_edges;
  for (const uint32_t node : by_position) {
    for_each_target(node, [&](uint32_t target) { live_edges.emplace_back(position[node], position[target]); });
  }
  std::vector<std::vector<std::string_view>> groups;
  for (const std::vector<size_t>& group : cyclic_groups(Adjacency(by_position.size(), live_edges))) {
    groups.emplace_back().reserve(group.size());
    for (const size_t member : group) groups.back().push_back(nodes[by_position[member]].name);
  }
  return groups;
}
