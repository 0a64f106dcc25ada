// Which of many parts occur in one text, found in one pass over the text:
// the trie of the parts with a failure link per node (the automaton of Aho
// and Corasick). It holds a node per distinct prefix of the parts, in 17 to
// 25 bytes each, so that its size follows the parts' bytes, not the text's;
// it keeps no view of the parts once built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class PartAutomaton {
 public:
  // The automaton of `parts`, or none when it would need more than
  // `node_limit` nodes besides its root.
  static std::optional<PartAutomaton> of(const std::vector<std::string_view>& parts, size_t node_limit);
  // For each part, in order, whether it occurs in `text` (the empty part
  // always does).
  std::vector<bool> occurrences_in(std::string_view text) const;

 private:
  PartAutomaton(size_t slot_count, size_t node_room);
  // The child of `node` by `byte`, or -1.
  int32_t child(int32_t node, unsigned char byte) const;
  int32_t add_child(int32_t node, unsigned char byte);
  size_t slot_of(int32_t node, unsigned char byte) const;
  // The state after reading `byte` in `state`.
  int32_t step(int32_t state, unsigned char byte) const;
  void link_failures();

  std::vector<int32_t> parents;
  std::vector<unsigned char> labels;
  std::vector<int32_t> failures;
  // The children, by (parent, byte), in an open-addressed table of node
  // numbers (-1 for a free slot), at most half full.
  std::vector<int32_t> slots;
  int slot_bits = 0;
  // The node where each part ends.
  std::vector<int32_t> part_nodes;
};
