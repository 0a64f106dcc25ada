// The order in which a run takes the nodes of the dependency graph, as a
// value: each time the earliest-created node that no edge leads to, with the
// rule lines whose key is its text, until the graph is empty. A node that
// names a stored table is a step with no rules to evaluate, since rules never
// change a stored table. When every node left has an input, the rules depend
// on each other in a cycle: the order ends there and keeps the nodes left
// behind, grouped into their cycles. The schedule of a plain run is made
// from it.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graph/graph.h"
#include "rules/rule_line.h"
#include "text/text_hash.h"
#include "text/text_slots.h"

// One node with rules, as the run takes it (a node without rules is taken
// and gives no step).
struct EvaluationStep {
  // The node names a stored table: its rules are not evaluated.
  bool stored = false;
  // The rule lines whose key is the node's text, in file order.
  std::vector<const RuleLine*> rules;
};

struct EvaluationOrder {
  std::vector<EvaluationStep> steps;
  // The nodes a cycle left in the graph, in creation order; empty when the
  // whole graph was taken. The names view the rule lines, as the graph's do.
  std::vector<std::string_view> left_behind;
  // The groups of left nodes that reach each other (see Graph::cycles).
  std::vector<std::vector<std::string_view>> cycles;

  bool complete() const { return left_behind.empty(); }
};

// Takes `graph` apart into the run's order; `stored_tables` are the names of
// the tables loaded from the input. What is left of the graph is recorded in
// the result, and the graph is empty afterwards.
EvaluationOrder evaluation_order(Graph& graph, const RuleLines& rules, const TextSet& stored_tables);

// Each node that a cycle left behind, with the number of its group: two
// nodes share a number when each reaches the other. It views the order's
// names, found through their slots (a name in two groups is in the first).
class CycleGroups {
 public:
  static constexpr uint32_t kNone = TextSlots::kNone;
  // Of the groups of EvaluationOrder::cycles (or Schedule::cycles).
  explicit CycleGroups(const std::vector<std::vector<std::string_view>>& cycles);
  // The group of the node of this name, or kNone.
  uint32_t group(std::string_view name) const;
  // Whether both names are nodes of one group.
  bool on_same_cycle(std::string_view a, std::string_view b) const;

 private:
  // The nodes of every group, one group after another, and the group of each.
  std::vector<std::string_view> names;
  std::vector<uint32_t> group_of;
  TextSlots places;
};
