// The order of --recursive: a rule depends on the tables its body reads (by
// name, whatever their variables are called), and a table on the rules that
// derive it, so the dependencies are as many as the atoms and heads. The
// rules fall into strongly connected components of that graph, taken in a
// topological order. Among the components that are ready, the one holding the
// rule that a plain run evaluates first goes first, so a program without
// recursion keeps the plain run's order. A negated read is one more edge,
// marked: it raises the stratum of the reading component, and within one
// component it is a cycle through negation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "rules/evaluation_order.h"
#include "rules/rule_line.h"
#include "rules/rule_plan.h"
#include "rules/schedule.h"

// One table atom of a rule's body: the table it reads, and whether it reads
// it negated (the rows it must not hold). The name views the rule's text.
struct TableRead {
  std::string_view table;
  bool negated = false;
};

// The table a body item reads, when it is a table atom. With --recursive,
// an atom "!q(...)" reads q negated; a plain run reads a table named "!q".
std::optional<TableRead> table_read(std::string_view item, RuleSemantics semantics);

// The reads of a list of rules, all in one list: a rule's reads cost their
// own bytes and one number, not a list each.
class RuleReads {
 public:
  RuleReads() = default;
  // The reads of `rules`, in order, read with `semantics`.
  RuleReads(const std::vector<const RuleLine*>& rules, RuleSemantics semantics);
  // Appends the reads of the next rule.
  void add(std::span<const TableRead> rule_reads);
  // The reads of the k-th rule.
  std::span<const TableRead> of(size_t k) const { return {reads.data() + first[k], reads.data() + first[k + 1]}; }
  // How many reads the rules make in all.
  size_t count() const { return reads.size(); }

 private:
  // Closes the reads of a rule.
  void end_rule();

  std::vector<TableRead> reads;
  std::vector<uint32_t> first{0};
};

// The steps of --recursive and what their order found, side by side: the
// steps become the schedule's without a copy.
struct RuleComponents {
  std::vector<ScheduleStep> steps;
  // By step: a rule of it reads negated a table of it, so that no stratum
  // can come first.
  std::vector<bool> through_negation;
};

// Empty tables that stand in, inside a step, for the tables of the step the
// database does not hold yet: each as wide as the widest atom of the step
// that reads it, one table for all the names of one width.
struct StandInTables {
  std::vector<std::unique_ptr<Table>> tables;
  StandIns by_name;
};
StandInTables stand_ins_for(const ScheduleStep& step, const Database& db);

// The rules a run evaluates, in the order of `plain`, the plain run's order,
// then the rules that it left behind in a cycle, in file order.
std::vector<const RuleLine*> rules_by_priority(const RuleLines& rules, const EvaluationOrder& plain,
                                               const TextSet& stored_tables);

// Which components rule_components gives: all, or only the recursive ones
// (what a plain run reports on, which has no other use for them).
enum class ComponentsKept { all, recursive };

// The components of `rules`, whose k-th rule reads `reads.of(k)`,
// dependencies first; of the components ready, the one whose first rule
// comes first in `rules` goes first.
RuleComponents rule_components(const std::vector<const RuleLine*>& rules, const RuleReads& reads, ComponentsKept kept);

// Reports each body atom that reads a table derived by its own recursive
// component, at its line and column, unless its text already lies on the
// cycle that `plain` reports: a plain run reads only the rows derived before
// it.
void report_reads_own_derivation(const RuleLines& rules, const std::vector<ScheduleStep>& components,
                                 const EvaluationOrder& plain, Diagnostics& diagnostics);
