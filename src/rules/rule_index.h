// What the whole rule section says about its atom texts, found once: which
// are heads, which are atoms of the dependency graph, and the first head of
// every table that rules derive; and the table atoms of a rule. The graph
// pass checks the rules against it, and the picture draws from it.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_line.h"

// What the whole rule section says about atom texts: which are heads, which
// are nodes, and the first head of every table that rules derive. It views
// the texts of the rule lines, which must outlive it. Each list is sorted
// once and searched by halves: the heads and tables are kept as their rules
// (a pointer each) and the body atoms as views, not a node of a hash table
// per text.
class RuleIndex {
 public:
  explicit RuleIndex(const RuleLines& rules);
  // Whether some rule's head is exactly this text.
  bool is_head(std::string_view text) const;
  // Whether the text is a node of the graph: a head or a body atom.
  bool is_node(std::string_view text) const {
    return is_head(text) || std::binary_search(atoms.begin(), atoms.end(), text);
  }
  // Whether some rule derives the table of this name.
  bool derives(std::string_view table_name) const { return first_rule_of(table_name) != nullptr; }
  // For a body atom of a derived table that is written like none of the
  // heads, the head it probably meant (the table's first); else none.
  std::optional<std::string_view> head_meant_by(std::string_view atom) const;

 private:
  // The first rule that derives the table of this name, or null.
  const RuleLine* first_rule_of(std::string_view table_name) const;

  // Sorted by head, one rule per head.
  std::vector<const RuleLine*> heads;
  // Sorted by table, one per table: its first rule.
  std::vector<const RuleLine*> first_of_table;
  // Sorted, each text once.
  std::vector<std::string_view> atoms;
};
