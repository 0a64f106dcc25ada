// The graph pass: one node per distinct head text and body atom of the rule
// section, an edge from each body atom to its rule's head, created in file
// order. It is also the one place that reports what is wrong with a rule line,
// so that each problem is told once however often the line is read; the
// diagnostics of one line come in the order of their columns, and a block of
// lines without "<-" (a table that lacks the empty line before it) gets one.
// It also tells when the input has no rules or no tables. Comment lines get
// no node and no word.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/database.h"
#include "graph/graph.h"
#include "rules/rule_line.h"
#include "rules/schedule.h"

// What the whole rule section says about atom texts: which are heads, which
// are nodes, and the first head of every table that rules derive.
class RuleIndex {
 public:
  explicit RuleIndex(const std::vector<RuleLine>& rules);
  // Whether some rule's head is exactly this text.
  bool is_head(const std::string& text) const { return heads.count(text) != 0; }
  // Whether the text is a node of the graph: a head or a body atom.
  bool is_node(const std::string& text) const { return is_head(text) || atoms.count(text) != 0; }
  // Whether some rule derives the table of this name.
  bool derives(const std::string& table_name) const { return first_head_of_table.count(table_name) != 0; }
  // For a body atom of a derived table that is written like none of the
  // heads, the head it probably meant (the table's first); else null.
  const std::string* head_meant_by(const std::string& atom) const;

 private:
  std::unordered_set<std::string> heads;
  std::unordered_set<std::string> atoms;
  std::unordered_map<std::string, std::string> first_head_of_table;
};

// Adds every rule to `graph`, in file order, and reports, once, what is wrong
// with each line; `db` holds the stored tables. The caller opens the rule
// section's scope of diagnostics, which the later passes over the rules
// share.
// --recursive leaves out the warnings about what only a plain run does.
void add_rules_to_graph(const Database& db, const std::vector<RuleLine>& rules, Graph& graph, Diagnostics& diagnostics,
                        RuleSemantics semantics = RuleSemantics::plain);
// The body items of a rule that become nodes: its table atoms, in order.
std::vector<std::string> table_atoms(const RuleLine& rule);
