// The order of --recursive: a body atom depends on every rule that derives
// the table it names (by name, whatever its variables are called); the rules
// fall into strongly connected components of that relation, taken in a
// topological order. Among the components that are ready, the one holding
// the rule that a plain run evaluates first goes first, so a program without
// recursion keeps the plain run's order.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "rules/evaluation_order.h"
#include "rules/rule_line.h"
#include "rules/rule_plan.h"

// How a run reads its rules: in the plain run's order of atom texts, every
// rule once, or with --recursive, by table names to a fixpoint.
enum class RuleSemantics { plain, recursive };

// Rules that reach each other through the tables they read and derive.
struct RuleComponent {
  // In the order a plain run takes them.
  std::vector<const RuleLine*> rules;
  // The tables its rules derive, in the order of their first rule.
  std::vector<std::string> tables;
  // A rule of it reads a table of it: the component is evaluated to its
  // fixpoint.
  bool recursive = false;

  // Whether one of its rules derives the table of this name.
  bool derives(const std::string& table_name) const;
};

// Empty tables that stand in, inside a component, for the tables of the
// component the database does not hold yet: each as wide as the widest atom
// of the component that reads it.
struct StandInTables {
  std::vector<std::unique_ptr<Table>> tables;
  StandIns by_name;
};
StandInTables stand_ins_for(const RuleComponent& component, const Database& db);

// The rules a run evaluates, in the order of `plain`, the plain run's order,
// then the rules that it left behind in a cycle, in file order.
std::vector<const RuleLine*> rules_by_priority(const std::vector<RuleLine>& rules, const EvaluationOrder& plain,
                                               const std::unordered_set<std::string>& stored_tables);

// The components of `rules`, dependencies first; of the components ready,
// the one whose first rule comes first in `rules` goes first.
std::vector<RuleComponent> rule_components(const std::vector<const RuleLine*>& rules);

// Reports each body atom that reads a table derived by its own component, at
// its line and column, unless its text already lies on the cycle that
// `plain` reports: a plain run reads only the rows derived before it.
void report_reads_own_derivation(const std::vector<RuleLine>& rules, const EvaluationOrder& plain,
                                 const std::unordered_set<std::string>& stored_tables, Diagnostics& diagnostics);
