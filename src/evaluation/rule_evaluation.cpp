#include "evaluation/rule_evaluation.h"

#include <utility>

#include "database/messages.h"
#include "text/console_texts.h"

namespace {

// A one-row table binding `column` to `value`.
Table binding_table(const std::string& column, const std::string& value) {
  Table binding("temp_table: " + column);
  binding.get_matrix().set_size(2, 1);
  binding.set_column_name(column, 0);
  binding.get_matrix().at(1, 0) = value;
  return binding;
}

IntegerTest::Kind test_kind(Operator op) {
  switch (op) {
    case Operator::less: return IntegerTest::Kind::less;
    case Operator::less_equal: return IntegerTest::Kind::less_equal;
    case Operator::bigger: return IntegerTest::Kind::bigger;
    default: return IntegerTest::Kind::bigger_equal;
  }
}

// Filters every column named like a comparison's left side, in every table,
// by the comparisons (of the four orders) that follow each other in the
// body, in one pass per table. A working table keeps its name: no one sees
// it, and a suffix per selection would make a long body's names grow with
// every comparison. A table whose every row passes stays as it is, so that it
// keeps reading its rows without a list.
void filter_tables(std::vector<Table>& tables, const std::vector<Comparison>& comparisons) {
  for (Table& table : tables) {
    std::vector<IntegerTest> tests;
    for (const Comparison& comparison : comparisons) {
      for (int32_t j = 0; j < table.get_matrix().get_y(); ++j) {
        if (table.get_matrix().get(0, j) == comparison.column) {
          tests.push_back({j, test_kind(comparison.op), comparison.number});
        }
      }
    }
    if (!tests.empty()) table = table.select_integers(tests);
  }
}

// The same table with its data rows gone.
Table without_rows(const Table& table) {
  Table empty(table.get_name());
  const Matrix& grid = table.get_matrix();
  empty.get_matrix().set_size(grid.get_x(), grid.get_y());
  empty.get_matrix().copy_cells(0, 0, grid, 0, 0, grid.get_y());
  return empty;
}

// What one body atom gives its rule: a working table, or an existence test
// that holds or fails (an atom of constants only, which adds no table).
struct AtomOutcome {
  enum class Kind { working_table, test_holds, test_fails };
  Kind kind;
  Table table;  // the working table, for Kind::working_table
};

// The working table of one atom: rows selected by its constants, columns
// renamed after its variables and cut down to them.
AtomOutcome atom_table(const AtomPlan& atom) {
  const Table& source = *atom.source;
  // Found on the table itself, the end of its data rows is known to every
  // copy and view of it below.
  source.get_matrix().data_end();
  std::optional<Table> selected;
  for (const auto& [column, constant] : atom.constants) selected = (selected ? *selected : source).select(column, constant);
  if (atom.is_test()) {
    const bool holds = (selected ? *selected : source).get_matrix().visible_end() > 1;
    return {holds ? AtomOutcome::Kind::test_holds : AtomOutcome::Kind::test_fails, Table()};
  }
  // The copy shares the source's cells and gets a header of its own. It is
  // renamed before the projection, whose end the renamed first cell decides.
  Table t = selected ? std::move(*selected) : source;
  for (int32_t column : atom.wcols) t.set_column_name(atom.terms[static_cast<size_t>(column)], column);
  return {AtomOutcome::Kind::working_table, t.project(atom.wcols)};
}

// A row whose first cell is empty ends a table: it and the rows after it are
// never shown or saved, so the user hears of it.
void report_rows_cut_off(Diagnostics& diagnostics, const RuleLine& rule, const Table& result) {
  const Matrix& grid = result.get_matrix();
  const int32_t end = grid.visible_end();
  const int32_t stored = grid.stored_end();
  if (end == 0 || end >= stored) return;
  diagnostics.warning(rule.line, message::rows_cut_off(end, result.get_name(), stored - end - 1));
}

// Joins tables[k] to `ready` and drops the columns that neither the head nor
// a later table names; column 0 stays, as it decides where the rows end.
Table join_keeping_needed(const RulePlan& plan, const Table& ready, const std::vector<Table>& tables, size_t k) {
  const std::vector<std::string> names = ready.join_columns(tables[k]);
  // Without a name in column 0 the join shows no row, yet the next join
  // takes them all; a projection would drop them.
  if (ready.get_matrix().get_y() == 0 || names[0].empty()) return ready.join(tables[k]);
  std::vector<int32_t> cols;
  for (size_t i = 0; i < names.size(); ++i) {
    bool needed = i == 0 || plan.keeps(names[i]);
    for (size_t later = k + 1; later < tables.size() && !needed; ++later) {
      const Matrix& grid = tables[later].get_matrix();
      for (int32_t j = 0; j < grid.get_y() && !needed; ++j) needed = grid.get(0, j) == names[i];
    }
    if (needed) cols.push_back(static_cast<int32_t>(i));
  }
  if (cols.size() == names.size()) return ready.join(tables[k]);
  return ready.join_project(tables[k], cols);
}

// Joins the working tables left to right and keeps the columns the head
// names (the plan holds that there are some); the last join writes only
// those.
Table join_and_project(Diagnostics& diagnostics, const RulePlan& plan, std::vector<Table>& tables_of_rule) {
  Table ready = std::move(tables_of_rule.front());
  const size_t last = tables_of_rule.size() - 1;
  for (size_t k = 1; k < last; ++k) ready = join_keeping_needed(plan, ready, tables_of_rule, k);
  if (last > 0) {
    ready = ready.join_project(tables_of_rule[last], plan.result_columns(ready.join_columns(tables_of_rule[last])));
  } else {
    std::vector<std::string> names;
    for (int32_t i = 0; i < ready.get_matrix().get_y(); ++i) names.emplace_back(ready.get_matrix().get(0, i));
    ready = ready.project(plan.result_columns(names));
  }
  ready.set_name(plan.table_name);
  report_rows_cut_off(diagnostics, *plan.rule, ready);
  return ready;
}

// Adds the rule's comparisons and bindings, left to right: a binding adds its
// one-row table, a comparison filters the tables gathered so far. Filters
// commute, so the comparisons between two bindings filter together.
void apply_steps(const RulePlan& plan, std::vector<Table>& tables) {
  std::vector<Comparison> pending;
  for (const Comparison& step : plan.steps) {
    if (step.op == Operator::equal) {
      filter_tables(tables, pending);
      pending.clear();
      tables.push_back(binding_table(step.column, step.value));
    } else {
      pending.push_back(step);
    }
  }
  filter_tables(tables, pending);
}

}  // namespace

void print_result(std::ostream& console, const Table& result) {
  console << console_text::kResultStartBefore << result.get_name() << console_text::kResultStartAfter;
  result.print(console);
  console << console_text::kResultEnd;
  console.flush();
}

std::optional<Table> evaluate_rule(Database& db, const RuleLine& rule, std::ostream& console,
                                   Diagnostics& diagnostics, const PendingRules* pending, HeadProjection projection) {
  const std::optional<RulePlan> plan = plan_rule(db, rule, diagnostics, &console, pending, nullptr, projection);
  if (!plan) return std::nullopt;
  return execute_plan(*plan, console, diagnostics);
}

Table execute_plan(const RulePlan& plan, std::ostream& console, Diagnostics& diagnostics) {
  Table ready = compute_plan(plan, diagnostics);
  print_result(console, ready);
  return ready;
}

Table compute_plan(const RulePlan& plan, Diagnostics& diagnostics) {
  // The "almost ready" tables (l_majdnemkesz): a working table per atom with
  // variables, and one per binding, which the joins then make one.
  std::vector<Table> l_majdnemkesz;
  bool holds = true;
  for (const AtomPlan& atom : plan.atoms) {
    AtomOutcome outcome = atom_table(atom);
    if (outcome.kind == AtomOutcome::Kind::test_fails) holds = false;
    if (outcome.kind == AtomOutcome::Kind::working_table) l_majdnemkesz.push_back(std::move(outcome.table));
  }
  apply_steps(plan, l_majdnemkesz);
  Table ready = join_and_project(diagnostics, plan, l_majdnemkesz);
  if (!holds) ready = without_rows(ready);
  return ready;
}
