#include "evaluation/driver.h"

#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "database/messages.h"
#include "evaluation/rule_evaluation.h"
#include "rules/evaluation_order.h"
#include "rules/rule_section.h"
#include "text/console_texts.h"

namespace {

// The tables that rules derived in this run, in the order of their first
// result, and for each the rows it holds, so that merges cost what they add.
struct DerivedTables {
  // The new tables, for the closing report.
  std::vector<Table*> new_tables;
  // The line of the rule that first derived each of new_tables.
  std::vector<int> first_lines;
  std::unordered_set<std::string> names;
  std::unordered_map<const Table*, RowSet> rows;
};

// Merges a later result into the table that rules derived under its name;
// when the merge fails part way, the table keeps the rows it had.
void merge_result(Diagnostics& diagnostics, const RuleLine& rule, Table& existing, const Table& ready,
                  DerivedTables& derived) {
  Matrix& grid = existing.get_matrix();
  const int32_t have = grid.get_y();
  const int32_t got = ready.get_matrix().get_y();
  if (have != got) {
    diagnostics.warning(rule.line, message::merge_width_differs(rule.text, got, ready.get_name(), have));
  }
  auto rows = derived.rows.try_emplace(&existing, grid).first;
  const int32_t visible = grid.visible_end();
  const int32_t capacity = grid.get_x();
  try {
    existing.merge(ready, rows->second);
  } catch (...) {
    grid.truncate_rows(visible);
    grid.set_x(capacity);
    derived.rows.erase(&existing);  // it may hold rows that are gone
    throw;
  }
}

// Where a rule's words go, and what the rules derived so far.
struct Run {
  std::ostream& console;
  Diagnostics& diagnostics;
  DerivedTables derived;
  // The rules of the order not evaluated yet.
  PendingRules* pending = nullptr;
};

// Adds a first result to the database and to the derived tables, or (when
// memory runs out on the way) to neither.
void add_result(Database& db, const RuleLine& rule, Table ready, DerivedTables& derived) {
  const std::string name = ready.get_name();
  derived.new_tables.push_back(nullptr);
  try {
    derived.first_lines.push_back(rule.line);
    auto table = std::make_unique<Table>(std::move(ready));
    derived.new_tables.back() = table.get();
    derived.names.insert(name);
    db.add_table(std::move(table));
  } catch (...) {
    derived.new_tables.pop_back();
    derived.first_lines.resize(derived.new_tables.size());
    derived.names.erase(name);
    throw;
  }
}

// Evaluates one rule and adds its result to the database, or merges it into
// the table of that name that rules derived before.
void store_result(Database& db, const RuleLine& rule, Run& run) {
  std::optional<Table> ready = evaluate_rule(db, rule, run.console, run.diagnostics, run.pending);
  Diagnostics& diagnostics = run.diagnostics;
  DerivedTables& derived = run.derived;
  if (!ready) return;
  const std::string ready_name = ready->get_name();
  Table* existing = db.find_table(ready_name);
  if (existing && !derived.names.count(ready_name)) {
    diagnostics.warning(rule.line, message::result_names_stored_table(ready_name));
    return;
  }
  if (existing) {
    merge_result(diagnostics, rule, *existing, *ready, derived);
    return;
  }
  add_result(db, rule, std::move(*ready), derived);
}

// The limits of a table and of memory end one rule, reported at its line.
void evaluate_and_store(Database& db, const RuleLine& rule, Run& run) {
  try {
    store_result(db, rule, run);
  } catch (const std::length_error&) {
    run.diagnostics.error(rule.line, message::result_too_large());
  } catch (const std::bad_alloc&) {
    run.diagnostics.error(rule.line, message::out_of_memory_in_rule());
  }
}

void evaluate_in_graph_order(Database& db, InputFile& input, Graph& graph, Run& run) {
  const std::optional<std::vector<RuleLine>> rules =
      read_rules(input, run.diagnostics, &run.console, console_text::kOpenFailedEvaluation);
  if (!rules) {
    run.diagnostics.input_error(message::evaluation_needs_input_again());
    return;
  }
  // Before the first rule, every table the database holds is stored.
  const EvaluationOrder order = evaluation_order(graph, *rules, db.table_names());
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
  for (size_t k = 0; k < failed.size(); ++k) {
    failed[k] = !finished(run, k, [](Table& table) { table.sort_rows(); });
  }
  const auto print = [&run](Table& table) { print_derived(run.console, table); };
  for (size_t k = 0; k < failed.size(); ++k) {
    if (!failed[k]) failed[k] = !finished(run, k, print);
  }
  for (size_t k = 0; k < failed.size(); ++k) {
    if (failed[k]) db.remove_table(run.derived.new_tables[k]);
  }
}

}  // namespace

void datalog(Database& db, InputFile& input, Graph& graph, std::ostream& console, Diagnostics& diagnostics) {
  Run run{console, diagnostics, {}};
  if (graph.size() != 0) evaluate_in_graph_order(db, input, graph, run);
  // No pass over the rules follows, so the rule section's scope ends here:
  // its tally of the diagnostics it did not show comes before the final
  // report.
  diagnostics.end_scope();
  console << console_text::kDerivedTables;
  finish_derived_tables(db, run);
}
