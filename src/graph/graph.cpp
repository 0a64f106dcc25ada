#include "graph/graph.h"

#include <algorithm>
#include <utility>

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

namespace {

// Tarjan's strongly connected components, without recursion, so that a long
// chain of rules cannot exhaust the stack.
class Components {
 public:
  explicit Components(size_t node_count) { state.reserve(node_count); }

  void visit(const Graph::Node* root);
  // Components in the order found, each with its nodes.
  std::vector<std::vector<const Graph::Node*>> found;

 private:
  struct State {
    int32_t index;
    int32_t low;
    bool on_stack;
  };
  using Frame = std::pair<const Graph::Node*, std::list<Graph::Edge>::const_iterator>;

  void open(const Graph::Node* node, std::vector<Frame>& frames);
  void close(const Graph::Node* node);

  std::unordered_map<const Graph::Node*, State> state;
  std::vector<const Graph::Node*> stack;
  int32_t next_index = 0;
};

void Components::open(const Graph::Node* node, std::vector<Frame>& frames) {
  state[node] = {next_index, next_index, true};
  ++next_index;
  stack.push_back(node);
  frames.emplace_back(node, node->get_edges().begin());
}

// Pops the node's component off the stack when the node is its root.
void Components::close(const Graph::Node* node) {
  const State& own = state[node];
  if (own.low != own.index) return;
  std::vector<const Graph::Node*> component;
  const Graph::Node* member = nullptr;
  do {
    member = stack.back();
    stack.pop_back();
    state[member].on_stack = false;
    component.push_back(member);
  } while (member != node);
  found.push_back(std::move(component));
}

void Components::visit(const Graph::Node* root) {
  if (state.count(root)) return;
  std::vector<Frame> frames;
  open(root, frames);
  while (!frames.empty()) {
    auto& [node, edge] = frames.back();
    if (edge != node->get_edges().end()) {
      const Graph::Node* target = (edge++)->get_target();
      auto seen = state.find(target);
      if (seen == state.end()) {
        open(target, frames);
      } else if (seen->second.on_stack) {
        state[node].low = std::min(state[node].low, seen->second.index);
      }
      continue;
    }
    const Graph::Node* done = node;
    frames.pop_back();
    close(done);
    if (!frames.empty()) {
      State& parent = state[frames.back().first];
      parent.low = std::min(parent.low, state[done].low);
    }
  }
}

bool has_self_edge(const Graph::Node* node) {
  const auto& edges = node->get_edges();
  return std::any_of(edges.begin(), edges.end(), [node](const Graph::Edge& e) { return e.get_target() == node; });
}

}  // namespace

std::unordered_map<std::string, int32_t> Graph::cycle_components() const {
  Components components(nodes.size());
  for (const auto& node : nodes) components.visit(node.get());
  std::unordered_map<std::string, int32_t> numbers;
  int32_t number = 0;
  for (const auto& component : components.found) {
    if (component.size() == 1 && !has_self_edge(component.front())) continue;
    for (const Node* node : component) numbers.emplace(node->get_name(), number);
    ++number;
  }
  return numbers;
}
