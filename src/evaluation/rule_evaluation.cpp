#include "evaluation/rule_evaluation.h"

#include <array>
#include <optional>
#include <unordered_map>
#include <utility>

#include "diagnostics/evaluation_messages.h"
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
    case Operator::less:
      return IntegerTest::Kind::less;
    case Operator::less_equal:
      return IntegerTest::Kind::less_equal;
    case Operator::bigger:
      return IntegerTest::Kind::bigger;
    default:
      return IntegerTest::Kind::bigger_equal;
  }
}

// The comparisons on one column name, each kind as its tightest value: a
// band on integers passes what the tightest bound of each side passes.
class ColumnTests {
 public:
  void add(Operator op, int32_t number) {
    const IntegerTest::Kind kind = test_kind(op);
    std::optional<int32_t>& value = tightest[static_cast<size_t>(kind)];
    const bool upper = kind == IntegerTest::Kind::less || kind == IntegerTest::Kind::less_equal;
    if (!value || (upper ? number < *value : number > *value)) value = number;
  }
  void append_to(std::vector<IntegerTest>& tests, int32_t column) const {
    for (size_t k = 0; k < tightest.size(); ++k) {
      if (tightest[k]) tests.push_back({column, static_cast<IntegerTest::Kind>(k), *tightest[k]});
    }
  }

 private:
  std::array<std::optional<int32_t>, 4> tightest;
};

using TestsByColumn = std::unordered_map<std::string, ColumnTests>;

// Filters every column of the table that a comparison names. A working table
// keeps its name: no one sees it, and a suffix per selection would make a
// long body's names grow with every comparison. A table whose every row
// passes stays as it is, so that it keeps reading its rows without a list.
bool filter_table(Table& table, const TestsByColumn& comparisons) {
  if (comparisons.empty()) return false;
  std::vector<IntegerTest> tests;
  for (int32_t j = 0; j < table.get_matrix().get_y(); ++j) {
    const auto found = comparisons.find(std::string(table.get_matrix().get(0, j)));
    if (found != comparisons.end()) found->second.append_to(tests, j);
  }
  if (!tests.empty()) table = table.select_integers(tests);
  return !tests.empty();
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
  for (const auto& [column, constant] : atom.constants)
    selected = (selected ? *selected : source).select(column, constant);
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

// For each column name, the last working table after the first (which the
// join has taken already) that has a column of it.
std::unordered_map<std::string, size_t> last_tables(const std::vector<Table>& tables) {
  std::unordered_map<std::string, size_t> last;
  for (size_t k = 1; k < tables.size(); ++k) {
    const Matrix& grid = tables[k].get_matrix();
    for (int32_t j = 0; j < grid.get_y(); ++j) last[std::string(grid.get(0, j))] = k;
  }
  return last;
}

// Joins tables[k] to `ready` and drops the columns that neither the head nor
// a later table names; column 0 stays, as it decides where the rows end.
// With `distinct` the rows that the drop makes equal are written once, and
// `index`, when given, is that of tables[k] for the join.
Table join_keeping_needed(const RulePlan& plan, const Table& ready, const std::vector<Table>& tables, size_t k,
                          const std::unordered_map<std::string, size_t>& last, bool distinct, const RowIndex* index) {
  const std::vector<std::string> names = ready.join_columns(tables[k]);
  // Without a name in column 0 the join shows no row, yet the next join
  // takes them all; a projection would drop them.
  if (ready.get_matrix().get_y() == 0 || names[0].empty()) return ready.join(tables[k]);
  std::vector<int32_t> cols;
  for (size_t i = 0; i < names.size(); ++i) {
    const auto used = last.find(names[i]);
    if (i == 0 || plan.keeps(names[i]) || (used != last.end() && used->second > k)) {
      cols.push_back(static_cast<int32_t>(i));
    }
  }
  if (distinct) return ready.join_project_distinct(tables[k], cols, index);
  if (cols.size() == names.size()) return ready.join(tables[k]);
  return ready.join_project(tables[k], cols);
}

// The working tables of a rule, and for each the stable table it is a copy
// of (kept in `stable`), or null.
struct WorkingTables {
  std::vector<Table> tables;
  std::vector<const Table*> kept;
  StableTables* stable = nullptr;

  void add(Table table, const Table* from = nullptr) {
    tables.push_back(std::move(table));
    kept.push_back(from);
  }
  // The index of table k, kept for a later round, when it is a stable
  // table's copy; null otherwise.
  const RowIndex* index(const Table& ready, size_t k) const {
    return stable && kept[k] ? &stable->index(*kept[k], ready.join_key_columns(tables[k])) : nullptr;
  }
};

// Joins the working tables left to right and keeps the columns the head
// names (the plan holds that there are some); the last join writes only
// those. With `distinct` the result is a set, and no join writes a row
// twice.
Table join_and_project(Diagnostics& diagnostics, const RulePlan& plan, WorkingTables& working, bool distinct) {
  std::vector<Table>& tables_of_rule = working.tables;
  Table ready = std::move(tables_of_rule.front());
  const size_t last = tables_of_rule.size() - 1;
  const std::unordered_map<std::string, size_t> last_uses = last_tables(tables_of_rule);
  for (size_t k = 1; k < last; ++k) {
    ready = join_keeping_needed(plan, ready, tables_of_rule, k, last_uses, distinct, working.index(ready, k));
    // A join's name holds both operands' names: no one sees it before the
    // end, and kept it would grow with every join of a long body.
    ready.set_name(plan.table_name);
  }
  if (last > 0) {
    const std::vector<int32_t> columns = plan.result_columns(ready.join_columns(tables_of_rule[last]));
    ready = distinct ? ready.join_project_distinct(tables_of_rule[last], columns, working.index(ready, last))
                     : ready.join_project(tables_of_rule[last], columns);
  } else {
    std::vector<std::string> names;
    for (int32_t i = 0; i < ready.get_matrix().get_y(); ++i) names.emplace_back(ready.get_matrix().get(0, i));
    ready = ready.project(plan.result_columns(names));
    if (distinct) ready = ready.distinct();
  }
  ready.set_name(plan.table_name);
  report_rows_cut_off(diagnostics, *plan.rule, ready);
  return ready;
}

// Adds the rule's comparisons and bindings: a binding adds its one-row
// table, a comparison filters the tables gathered before it. Filters
// commute, so each table is filtered once, by every comparison after it,
// which a walk from the body's end gathers.
void apply_steps(const RulePlan& plan, WorkingTables& working) {
  TestsByColumn after;
  std::vector<Table> bindings;
  for (auto step = plan.steps.rbegin(); step != plan.steps.rend(); ++step) {
    if (step->op != Operator::equal) {
      after[step->column].add(step->op, step->number);
      continue;
    }
    Table binding = binding_table(step->column, step->value);
    const auto found = after.find(step->column);
    if (found != after.end()) filter_table(binding, {{step->column, found->second}});
    bindings.push_back(std::move(binding));
  }
  for (size_t k = 0; k < working.tables.size(); ++k) {
    // A filtered table is no copy of a stable one any more.
    if (filter_table(working.tables[k], after)) working.kept[k] = nullptr;
  }
  for (auto binding = bindings.rbegin(); binding != bindings.rend(); ++binding) working.add(std::move(*binding));
}

// Adds the working table of `atom` (when it has one) to `working`, taken
// from `stable` or kept there when its table does not change; false when it
// is a test that fails.
bool add_atom(const AtomPlan& atom, WorkingTables& working) {
  const bool keeps = working.stable && !atom.is_test() && working.stable->is_stable(atom);
  if (const Table* kept = keeps ? working.stable->find(atom) : nullptr) {
    working.add(*kept, kept);
    return true;
  }
  AtomOutcome outcome = atom_table(atom);
  if (outcome.kind != AtomOutcome::Kind::working_table) return outcome.kind == AtomOutcome::Kind::test_holds;
  if (!keeps) {
    working.add(std::move(outcome.table));
    return true;
  }
  const Table& kept = working.stable->keep(atom, std::move(outcome.table));
  working.add(kept, &kept);
  return true;
}

// The plan's table; a set when `distinct`, reading the stable tables
// `stable` keeps when given.
Table compute(const RulePlan& plan, Diagnostics& diagnostics, bool distinct, StableTables* stable) {
  // The "almost ready" tables (l_majdnemkesz): a working table per atom with
  // variables, and one per binding, which the joins then make one.
  WorkingTables l_majdnemkesz{{}, {}, stable};
  bool holds = true;
  for (const AtomPlan& atom : plan.atoms) holds = add_atom(atom, l_majdnemkesz) && holds;
  apply_steps(plan, l_majdnemkesz);
  Table ready = join_and_project(diagnostics, plan, l_majdnemkesz, distinct);
  if (!holds) ready = without_rows(ready);
  return ready;
}

}  // namespace

void print_result(std::ostream& console, const Table& result) {
  console << console_text::kResultStartBefore << result.get_name() << console_text::kResultStartAfter;
  result.print(console);
  console << console_text::kResultEnd;
  console.flush();
}

std::optional<Table> evaluate_rule(const Database& db, const RuleLine& rule, std::ostream& console,
                                   Diagnostics& diagnostics, const PendingRules* pending, HeadProjection projection) {
  const PlanResult planned =
      plan_rule(db, rule, {.console = &console, .pending = pending, .projection = projection}, diagnostics);
  if (!planned.plan) return std::nullopt;
  return execute_plan(*planned.plan, console, diagnostics);
}

Table execute_plan(const RulePlan& plan, std::ostream& console, Diagnostics& diagnostics) {
  Table ready = compute_plan(plan, diagnostics);
  print_result(console, ready);
  return ready;
}

Table compute_plan(const RulePlan& plan, Diagnostics& diagnostics) {
  return compute(plan, diagnostics, false, nullptr);
}

Table compute_set(const RulePlan& plan, Diagnostics& diagnostics, StableTables* stable) {
  return compute(plan, diagnostics, true, stable);
}
