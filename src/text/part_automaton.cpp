#include "text/part_automaton.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int32_t kRoot = 0;
constexpr int32_t kNone = -1;

size_t byte_count(const std::vector<std::string_view>& parts) {
  size_t bytes = 0;
  for (const std::string_view part : parts) bytes += part.size();
  return bytes;
}

// The bits of a table of at least twice `count` slots.
int bits_for(size_t count) {
  int bits = 1;
  while ((size_t{1} << bits) < 2 * count) ++bits;
  return bits;
}

// The nodes ordered by their depth, the root first: a node is numbered after
// its parent, so one pass in number order finds every depth.
std::vector<int32_t> by_depth(const std::vector<int32_t>& parents) {
  std::vector<int32_t> depths(parents.size(), 0);
  for (size_t node = 1; node < parents.size(); ++node) depths[node] = depths[static_cast<size_t>(parents[node])] + 1;
  const auto deepest = static_cast<size_t>(*std::max_element(depths.begin(), depths.end()));
  std::vector<int32_t> starts(deepest + 2, 0);
  for (const int32_t depth : depths) ++starts[static_cast<size_t>(depth) + 1];
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  std::vector<int32_t> order(parents.size());
  for (size_t node = 0; node < parents.size(); ++node) {
    order[static_cast<size_t>(starts[static_cast<size_t>(depths[node])]++)] = static_cast<int32_t>(node);
  }
  return order;
}

}  // namespace

PartAutomaton::PartAutomaton(size_t slot_count, size_t node_room) : slot_bits(bits_for(slot_count)) {
  slots.assign(size_t{1} << slot_bits, kNone);
  parents.reserve(node_room);
  labels.reserve(node_room);
  parents.push_back(kNone);
  labels.push_back(0);
}

std::optional<PartAutomaton> PartAutomaton::of(const std::vector<std::string_view>& parts, size_t node_limit) {
  // No more nodes than the parts have bytes, nor than the limit allows.
  const size_t room = std::min(byte_count(parts), node_limit);
  PartAutomaton automaton(room, room + 1);
  automaton.part_nodes.reserve(parts.size());
  for (const std::string_view part : parts) {
    int32_t node = kRoot;
    for (const char c : part) {
      const auto byte = static_cast<unsigned char>(c);
      int32_t next = automaton.child(node, byte);
      if (next == kNone) {
        if (automaton.parents.size() > node_limit) return std::nullopt;
        next = automaton.add_child(node, byte);
      }
      node = next;
    }
    automaton.part_nodes.push_back(node);
  }
  automaton.link_failures();
  return automaton;
}

size_t PartAutomaton::slot_of(int32_t node, unsigned char byte) const {
  const uint64_t key = (static_cast<uint64_t>(node) << 8) | byte;
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - slot_bits));
}

int32_t PartAutomaton::child(int32_t node, unsigned char byte) const {
  const size_t mask = slots.size() - 1;
  for (size_t slot = slot_of(node, byte);; slot = (slot + 1) & mask) {
    const int32_t found = slots[slot];
    if (found == kNone) return kNone;
    const auto at = static_cast<size_t>(found);
    if (parents[at] == node && labels[at] == byte) return found;
  }
}

int32_t PartAutomaton::add_child(int32_t node, unsigned char byte) {
  const auto added = static_cast<int32_t>(parents.size());
  parents.push_back(node);
  labels.push_back(byte);
  const size_t mask = slots.size() - 1;
  size_t slot = slot_of(node, byte);
  while (slots[slot] != kNone) slot = (slot + 1) & mask;
  slots[slot] = added;
  return added;
}

int32_t PartAutomaton::step(int32_t state, unsigned char byte) const {
  for (;;) {
    const int32_t next = child(state, byte);
    if (next != kNone) return next;
    if (state == kRoot) return kRoot;
    state = failures[static_cast<size_t>(state)];
  }
}

// A node's failure is the node of its longest proper suffix that the trie
// holds; by depth, each is found from its parent's, which is shallower.
void PartAutomaton::link_failures() {
  failures.assign(parents.size(), kRoot);
  for (const int32_t node : by_depth(parents)) {
    const auto at = static_cast<size_t>(node);
    const int32_t parent = parents[at];
    if (parent == kNone || parent == kRoot) continue;
    failures[at] = step(failures[static_cast<size_t>(parent)], labels[at]);
  }
}

std::vector<bool> PartAutomaton::occurrences_in(std::string_view text) const {
  // A node is reached when its text ends somewhere in `text`: the state there
  // or one of its failures. Each node's chain is walked once, up to the first
  // node reached before.
  std::vector<bool> reached(parents.size(), false);
  reached[kRoot] = true;
  int32_t state = kRoot;
  for (const char c : text) {
    state = step(state, static_cast<unsigned char>(c));
    for (int32_t node = state; !reached[static_cast<size_t>(node)]; node = failures[static_cast<size_t>(node)]) {
      reached[static_cast<size_t>(node)] = true;
    }
  }
  std::vector<bool> found(part_nodes.size());
  for (size_t k = 0; k < part_nodes.size(); ++k) found[k] = reached[static_cast<size_t>(part_nodes[k])];
  return found;
}
