#include "evaluation/driver.h"

#include <new>

#include "database/messages.h"
#include "evaluation/derived_tables.h"
#include "evaluation/fixpoint.h"
#include "evaluation/rule_evaluation.h"
#include "rules/evaluation_order.h"
#include "rules/rule_section.h"
#include "text/console_texts.h"

namespace {

// Where a rule's words go, how the rules are read, and what the rules
// derived so far.
struct Run {
  std::ostream& console;
  Diagnostics& diagnostics;
  RuleSemantics semantics;
  DerivedTables derived;
  // The rules of the plain order not evaluated yet.
  PendingRules* pending = nullptr;
};

// Evaluates one rule and adds its result to the database, or merges it into
// the table of that name that rules derived before.
void evaluate_and_store(Database& db, const RuleLine& rule, Run& run) {
  within_limits(run.diagnostics, rule, [&] {
    std::optional<Table> ready = evaluate_rule(db, rule, run.console, run.diagnostics, run.pending);
    if (ready) store_result(db, run.diagnostics, rule, std::move(*ready), run.derived);
  });
}

// The same for a rule that no other rule of its component reads, under
// --recursive: its result is a set, shown without its repeated rows, and of
// the width of the table it derives.
void evaluate_as_set(Database& db, const RuleLine& rule, Run& run) {
  within_limits(run.diagnostics, rule, [&] {
    const std::optional<RulePlan> plan =
        plan_rule(db, rule, run.diagnostics, &run.console, nullptr, nullptr, HeadProjection::by_head_variables);
    if (!plan) return;
    Table ready = compute_plan(*plan, run.diagnostics);
    if (!fits_derived_width(db, run.diagnostics, rule, plan->table_name, ready.get_matrix().get_y(), run.derived)) {
      return;
    }
    ready = ready.distinct();
    print_result(run.console, ready);
    store_result(db, run.diagnostics, rule, std::move(ready), run.derived);
  });
}

void evaluate_plainly(Database& db, const EvaluationOrder& order, Run& run) {
  PendingRules pending(order);
  run.pending = &pending;
  for (const EvaluationStep& step : order.steps) {
    if (step.stored) continue;
    for (const RuleLine* rule : step.rules) {
      pending.take(*rule);
      evaluate_and_store(db, *rule, run);
    }
  }
  run.pending = nullptr;
}

void evaluate_recursively(Database& db, const std::vector<RuleComponent>& components, Run& run) {
  for (const RuleComponent& component : components) {
    if (component.recursive) {
      evaluate_to_fixpoint(db, component, run.console, run.diagnostics, run.derived);
    } else {
      evaluate_as_set(db, *component.rules.front(), run);
    }
  }
}

void evaluate_in_order(Database& db, InputFile& input, Graph& graph, Run& run) {
  const std::optional<std::vector<RuleLine>> rules =
      read_rules(input, run.diagnostics, &run.console, console_text::kOpenFailedEvaluation);
  if (!rules) {
    run.diagnostics.input_error(message::evaluation_needs_input_again());
    return;
  }
  // Before the first rule, every table the database holds is stored.
  const std::unordered_set<std::string> stored = db.table_names();
  const EvaluationOrder order = evaluation_order(graph, *rules, stored);
  if (run.semantics == RuleSemantics::recursive) {
    evaluate_recursively(db, rule_components(rules_by_priority(*rules, order, stored)), run);
    return;
  }
  report_reads_own_derivation(*rules, order, stored, run.diagnostics);
  evaluate_plainly(db, order, run);
  report_cycle(order, *rules, run.diagnostics);
}

void print_derived(std::ostream& console, const Table& table) {
  console << '\n';
  table.print(console);
  console << '\n';
  console.flush();
}

// Runs one step of finishing the k-th derived table; false when memory ran
// out, which is an error of the rule that first derived it.
template <typename Step>
bool finished(Run& run, size_t k, Step step) {
  Table& table = *run.derived.new_tables[k];
  try {
    step(table);
    return true;
  } catch (const std::bad_alloc&) {
    run.diagnostics.error(run.derived.first_lines[k], message::out_of_memory_finishing(table.get_name()));
    return false;
  }
}

// Sorts the derived tables, then prints them. A table whose sort or print
// runs out of memory is left out of the database, as the failure of its rule
// would leave it; the other tables go on to be saved.
void finish_derived_tables(Database& db, Run& run) {
  std::vector<bool> failed(run.derived.new_tables.size(), false);
  // The sets of recursive components are sorted already.
  const auto sort = [&run](Table& table) {
    if (!run.derived.sets.count(&table)) table.sort_rows();
  };
  for (size_t k = 0; k < failed.size(); ++k) failed[k] = !finished(run, k, sort);
  const auto print = [&run](Table& table) { print_derived(run.console, table); };
  for (size_t k = 0; k < failed.size(); ++k) {
    if (!failed[k]) failed[k] = !finished(run, k, print);
  }
  for (size_t k = 0; k < failed.size(); ++k) {
    if (failed[k]) db.remove_table(run.derived.new_tables[k]);
  }
}

}  // namespace

void datalog(Database& db, InputFile& input, Graph& graph, std::ostream& console, Diagnostics& diagnostics,
             RuleSemantics semantics) {
  Run run{console, diagnostics, semantics, {}};
  run.derived.as_sets = semantics == RuleSemantics::recursive;
  if (graph.size() != 0) evaluate_in_order(db, input, graph, run);
  // No pass over the rules follows, so the rule section's scope ends here:
  // its tally of the diagnostics it did not show comes before the final
  // report.
  diagnostics.end_scope();
  console << console_text::kDerivedTables;
  finish_derived_tables(db, run);
}
