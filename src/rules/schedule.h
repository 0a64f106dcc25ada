// The schedule of a run: the steps that evaluate its rules, in order, each a
// group of rules taken together, and what was left out and why. A plain run's
// step is one atom text of the dependency graph with the rules written like
// it, each evaluated once; a step of --recursive is a component of rules that
// reach each other through the tables they read and derive, evaluated to its
// fixpoint when a rule of it reads a table of it. Steps carry their stratum:
// with negation, a step comes after every step whose tables it reads negated,
// and its stratum is one more than theirs (0 without negation).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_line.h"
#include "text/text_slots.h"

// How a run reads its rules: in the plain run's order of atom texts, every
// rule once, or with --recursive, by table names to a fixpoint.
enum class RuleSemantics { plain, recursive };

struct ScheduleStep {
  // The rules, in the order they are evaluated.
  std::vector<const RuleLine*> rules;
  // The tables its rules derive, in the order of their first rule.
  std::vector<std::string> tables;
  // A plain run's step: the atom text whose rules these are (the key of each,
  // a view of the rule lines). Empty with --recursive.
  std::string_view node;
  // A rule of it reads a table of it: the step is evaluated to its fixpoint.
  bool recursive = false;
  // The negated reads on the longest chain of dependencies that ends here.
  int stratum = 0;

  // Adds a rule, and its table when it is the first rule of that table here.
  void add_rule(const RuleLine* rule);
  // Whether one of its rules derives the table of this name.
  bool derives(std::string_view table_name) const;

 private:
  // Most steps derive a table or two, which are looked for in `tables`; a
  // step of more tables (a long cycle) finds them by hash, through their
  // places in `tables`, made only then: steps are as many as the rules.
  static constexpr size_t kTablesLookedThrough = 8;
  std::unique_ptr<TextSlots> table_slots;
};

// A rule that no step evaluates.
struct LeftOut {
  enum class Reason {
    // Its head names a stored table, which rules never change.
    stored_table,
    // Its key (the line up to its first ")") is no atom of the graph: the
    // head has text after its ")" and no other rule is written like the key.
    key_is_no_atom,
    // It lies on a cycle of the plain run's graph (`cycle` says which).
    in_cycle,
    // It waits for a rule on a cycle.
    after_cycle,
    // With --recursive, it lies on a cycle through a negated atom (`cycle`
    // says which, in Schedule::negation_cycles).
    in_negation_cycle,
    // It reads a table of such a cycle, or of a rule that does.
    after_negation_cycle,
  };
  const RuleLine* rule = nullptr;
  Reason reason = Reason::stored_table;
  // For in_cycle, the cycle's place in Schedule::cycles; for
  // in_negation_cycle, in Schedule::negation_cycles.
  size_t cycle = 0;
};

// A component of --recursive whose rules read one of its own tables
// negated: no stratum of it can come first, so it has no meaning of
// stratified Datalog, and neither it nor what reads its tables is
// evaluated.
struct NegationCycle {
  // Its rules, in file order.
  std::vector<const RuleLine*> rules;
  // The first of them with a negated atom of a table of the cycle, and that
  // atom (with its column).
  const RuleLine* rule = nullptr;
  Piece atom;
};

struct Schedule {
  RuleSemantics semantics = RuleSemantics::plain;
  std::vector<ScheduleStep> steps;
  // In file order.
  std::vector<LeftOut> left_out;
  // The atom texts that a cycle left in the plain run's graph, in creation
  // order, and those of them that reach each other, one group per cycle
  // (each in creation order, the groups in the order of their first atom).
  // Empty with --recursive, which evaluates cycles. They view the rule lines.
  std::vector<std::string_view> left_behind;
  std::vector<std::vector<std::string_view>> cycles;
  // The cycles through negation of --recursive, in the order of the steps.
  std::vector<NegationCycle> negation_cycles;

  // Whether every rule that can be evaluated is: no cycle stopped the walk.
  bool complete() const { return left_behind.empty(); }
  // Which columns the results have: by the head's text in a plain run, by
  // its variables with --recursive.
  HeadProjection projection() const {
    return semantics == RuleSemantics::plain ? HeadProjection::by_head_text : HeadProjection::by_head_variables;
  }
};

// The rules of a schedule that a walk over its steps has not taken yet, by the
// table each derives, so that a rule that reads a missing table can be told
// which later rule derives it.
class PendingRules {
 public:
  explicit PendingRules(const Schedule& schedule);
  // Takes the next rule of the schedule, which must be `rule`.
  void take(const RuleLine& rule);
  // The first rule not taken yet that derives `table_name`, or null.
  const RuleLine* deriving(std::string_view table_name) const;

 private:
  // The rules of each table in schedule order, one table's after another in
  // `rules`: of each table, a rule that names it, its next rule not taken
  // and the end of its rules.
  struct TableRules {
    const RuleLine* named_by = nullptr;
    uint32_t next = 0;
    uint32_t end = 0;
  };
  // The place in `tables` of the table of this name, or TextSlots::kNone.
  uint32_t place_of(std::string_view table_name) const;
  TableRules& table_of(const RuleLine& rule);

  std::vector<const RuleLine*> rules;
  // In the order of their first rules, found through their slots.
  std::vector<TableRules> tables;
  TextSlots places;
};
