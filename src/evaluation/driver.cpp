#include "evaluation/driver.h"

#include <new>

#include "diagnostics/evaluation_messages.h"
#include "evaluation/derived_tables.h"
#include "evaluation/fixpoint.h"
#include "evaluation/rule_evaluation.h"
#include "text/console_texts.h"

namespace {

// Where a rule's words go, which columns the results keep, and what the
// rules derived so far.
struct Run {
  std::ostream& console;
  Diagnostics& diagnostics;
  HeadProjection projection;
  DerivedTables derived;
};

// Evaluates one rule and adds its result to the database, or merges it into
// the table of that name that rules derived before.
void evaluate_and_store(Database& db, const RuleLine& rule, const PendingRules& pending, Run& run) {
  within_limits(run.diagnostics, rule, [&] {
    std::optional<Table> ready = evaluate_rule(db, rule, run.console, run.diagnostics, &pending, run.projection);
    if (ready) store_result(db, run.diagnostics, rule, std::move(*ready), run.derived);
  });
}

// The same for a rule of --recursive that no rule of its step reads: its
// result is a set, shown without its repeated rows, and as wide as the table
// it derives.
void evaluate_as_set(Database& db, const RuleLine& rule, const PendingRules& pending, Run& run) {
  within_limits(run.diagnostics, rule, [&] {
    const std::optional<RulePlan> plan =
        plan_rule(db, rule, {.console = &run.console, .pending = &pending, .projection = run.projection},
                  run.diagnostics)
            .plan;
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

void evaluate_steps(Database& db, const Schedule& schedule, Run& run) {
  PendingRules pending(schedule);
  ProgressLine& progress = run.diagnostics.progress();
  int64_t rules = 0;
  for (const ScheduleStep& step : schedule.steps) rules += static_cast<int64_t>(step.rules.size());
  int64_t done = 0;
  for (const ScheduleStep& step : schedule.steps) {
    if (step.recursive) {
      for (const RuleLine* rule : step.rules) pending.take(*rule);
      done += static_cast<int64_t>(step.rules.size());
      evaluate_to_fixpoint(db, step, run.console, run.diagnostics, run.derived);
      continue;
    }
    for (const RuleLine* rule : step.rules) {
      progress.phase({.name = "evaluating rule", .step = ++done, .steps = rules, .line = rule->line});
      pending.take(*rule);
      if (run.derived.as_sets) {
        evaluate_as_set(db, *rule, pending, run);
      } else {
        evaluate_and_store(db, *rule, pending, run);
      }
    }
  }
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
  run.diagnostics.progress().phase({.name = "sorting the derived tables"});
  for (size_t k = 0; k < failed.size(); ++k) failed[k] = !finished(run, k, sort);
  run.diagnostics.progress().phase({.name = "printing the derived tables"});
  const auto print = [&run](Table& table) { print_derived(run.console, table); };
  for (size_t k = 0; k < failed.size(); ++k) {
    if (!failed[k]) failed[k] = !finished(run, k, print);
  }
  for (size_t k = 0; k < failed.size(); ++k) {
    if (failed[k]) db.remove_table(run.derived.new_tables[k]);
  }
}

}  // namespace

void datalog(Database& db, const Program& program, std::ostream& console, Diagnostics& diagnostics) {
  Run run{console, diagnostics, program.schedule.projection(), {}};
  run.derived.as_sets = program.schedule.semantics == RuleSemantics::recursive;
  evaluate_steps(db, program.schedule, run);
  report_cycles(program, diagnostics);
  // No pass over the rules follows, so the rule section's scope ends here:
  // its tally of the diagnostics it did not show comes before the final
  // report.
  diagnostics.end_scope();
  console << console_text::kDerivedTables;
  finish_derived_tables(db, run);
}
