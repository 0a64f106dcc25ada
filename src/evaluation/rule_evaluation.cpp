#include "evaluation/rule_evaluation.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <utility>

#include "diagnostics/evaluation_messages.h"
#include "table/row_index.h"
#include "text/console_texts.h"

namespace {

// A one-row table binding `column` to `value`.
Table binding_table(std::string_view column, std::string_view value) {
  std::string name = "temp_table: ";
  name += column;
  Table binding(std::move(name));
  binding.get_matrix().set_size(2, 1);
  binding.set_column_name(std::string(column), 0);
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

// Keyed by views of the plan's names, which outlive the evaluation.
using TestsByColumn = std::unordered_map<std::string_view, ColumnTests>;

// The first body table (of those the joins take) that has a column of a
// name, and the last one after the first table.
struct ColumnUses {
  size_t first = 0;
  size_t last = 0;
};
using UsesByColumn = std::unordered_map<std::string_view, ColumnUses>;

// Filters every column of the table that a comparison names. A working table
// keeps its name: no one sees it, and a suffix per selection would make a
// long body's names grow with every comparison. A table whose every row
// passes stays as it is, so that it keeps reading its rows without a list.
bool filter_table(Table& table, const TestsByColumn& comparisons) {
  if (comparisons.empty()) return false;
  std::vector<IntegerTest> tests;
  for (int32_t j = 0; j < table.get_matrix().get_y(); ++j) {
    const CellText name = table.get_matrix().get(0, j);
    const auto found = comparisons.find(name.view());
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

// The data rows of `table` for which `passes(i)` holds, as a view that
// shares its cells.
template <typename Passes>
Table rows_where(const Table& table, Passes&& passes) {
  const Matrix& grid = table.get_matrix();
  std::vector<int32_t> rows;
  for (int32_t i = 1; i < grid.data_end(); ++i) {
    if (passes(i)) rows.push_back(i);
  }
  if (static_cast<int32_t>(rows.size()) == grid.data_end() - 1) return table;
  Table kept(table.get_name());
  kept.get_matrix() = grid.with_rows(rows);
  return kept;
}

// The rows whose cells in each pair of columns are equal: a variable that
// stands twice in one atom.
Table with_equal_columns(const Table& table, const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  if (pairs.empty()) return table;
  const Matrix& grid = table.get_matrix();
  return rows_where(table, [&](int32_t i) {
    return std::all_of(pairs.begin(), pairs.end(),
                       [&](const auto& pair) { return grid.get(i, pair.first) == grid.get(i, pair.second); });
  });
}

// The table of one row that a body without working tables joins to: a head
// of constants only takes that row when the body holds. Its column is named
// ")", which no variable can be.
Table unit_table() {
  Table unit("unit");
  unit.get_matrix().set_size(2, 1);
  unit.set_column_name(")", 0);
  unit.get_matrix().at(1, 0) = std::string_view("1");
  return unit;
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
  const AtomReading reading = atom.read();
  // Found on the table itself, the end of its data rows is known to every
  // copy and view of it below.
  source.get_matrix().data_end();
  std::optional<Table> selected;
  // The working table's name is no one's to see (the joins name the
  // result), so it keeps the source's.
  if (!reading.constants.empty()) selected = source.select_all(reading.constants, /*keep_name=*/true);
  if (!reading.equal_columns.empty())
    selected = with_equal_columns(selected ? *selected : source, reading.equal_columns);
  if (atom.is_test()) {
    const bool holds = (selected ? *selected : source).get_matrix().visible_end() > 1;
    return {holds ? AtomOutcome::Kind::test_holds : AtomOutcome::Kind::test_fails, Table()};
  }
  // The copy shares the source's cells and gets a header of its own. It is
  // renamed before the projection, whose end the renamed first cell decides.
  Table t = selected ? std::move(*selected) : source;
  for (int32_t column : reading.wcols)
    t.set_column_name(std::string(reading.terms[static_cast<size_t>(column)]), column);
  return {AtomOutcome::Kind::working_table, t.project(reading.wcols)};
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

// The rule's comparisons as its tables take them. Each filters the tables
// gathered before it, and filters commute, so each table is filtered once by
// every comparison after it, which a walk from the body's end gathers: the
// atoms come before every step and take them all, a binding takes those
// after it on its column, which leave its one row or none.
struct BodyTests {
  TestsByColumn all;
  // One per binding, in body order: whether a comparison after it drops its
  // row.
  std::vector<bool> emptied;

  explicit BodyTests(const RulePlan& plan) {
    for (auto step = plan.steps.rbegin(); step != plan.steps.rend(); ++step) {
      if (step->op != Operator::equal) {
        all[step->column].add(step->op, step->number);
        continue;
      }
      const auto found = all.find(step->column);
      bool dropped = false;
      if (found != all.end()) {
        Table binding = binding_table(step->column, step->value);
        filter_table(binding, {{step->column, found->second}});
        dropped = binding.get_matrix().data_end() <= 1;
      }
      emptied.push_back(dropped);
    }
    std::reverse(emptied.begin(), emptied.end());
  }
};

// The same table with no data row, as a filter that drops every row gives it.
Table emptied_table(const Table& table) {
  Table none(table.get_name());
  none.get_matrix() = table.get_matrix().with_rows({});
  return none;
}

// The working tables of a rule in the order the joins take them: an atom's
// with variables in body order, then a binding's one-row table; one table of
// one row when there are none. Each is made when the join takes it, so that
// a long body holds the joined result and one table, not a table per item.
class BodyTables {
 public:
  BodyTables(const RulePlan& plan, StableTables* stable) : plan(plan), stable(stable), tests(plan) {
    for (const AtomPlan& atom : plan.atoms) {
      if (!atom.is_test()) ++atom_tables;
    }
    for (const PlanStep& step : plan.steps) {
      if (step.op == Operator::equal) ++binding_tables;
    }
  }

  // How many tables the joins take.
  size_t size() const { return std::max<size_t>(atom_tables + binding_tables, 1); }

  // Whether every atom of constants only finds its row; each is tested, as
  // each may run into a limit.
  bool tests_hold() const {
    bool holds = true;
    for (const AtomPlan& atom : plan.atoms) {
      if (atom.is_test()) holds = atom_table(atom).kind == AtomOutcome::Kind::test_holds && holds;
    }
    return holds;
  }

  // For each column name, the first table that has a column of it and the
  // last one after the first table (which the join takes first), as the
  // plan names the columns.
  UsesByColumn uses() const {
    UsesByColumn uses;
    size_t k = 0;
    const auto note = [&uses, &k](std::string_view name) {
      ColumnUses& use = uses.try_emplace(name, ColumnUses{k, 0}).first->second;
      if (k > 0) use.last = k;
    };
    for (const AtomPlan& atom : plan.atoms) {
      if (atom.is_test()) continue;
      const AtomReading reading = atom.read();
      for (int32_t column : reading.wcols) {
        note(atom.unnamed() ? std::string_view() : reading.terms[static_cast<size_t>(column)]);
      }
      ++k;
    }
    for (const PlanStep& step : plan.steps) {
      if (step.op != Operator::equal) continue;
      note(step.column);
      ++k;
    }
    return uses;
  }

  // The next table, filtered by the comparisons that follow it.
  Table next() {
    kept = nullptr;
    growing = nullptr;
    if (atom_tables + binding_tables == 0) return unit_table();
    while (next_atom < plan.atoms.size()) {
      const AtomPlan& atom = plan.atoms[next_atom++];
      if (!atom.is_test()) return filtered(atom);
    }
    while (plan.steps[next_step].op != Operator::equal) ++next_step;
    const PlanStep& step = plan.steps[next_step++];
    Table binding = binding_table(step.column, step.value);
    return tests.emptied[next_binding++] ? emptied_table(binding) : binding;
  }

  // The index of `table`, the last one next() gave, for its join to `ready`,
  // when the join matches on some column: kept for a later round, when it
  // is a stable table's copy, or grown with the table, when it is all of a
  // table the component derives (in parts); none otherwise.
  RowIndexParts index(const Table& ready, const Table& table) {
    if (!stable || (!kept && !growing)) return {};
    const std::vector<int32_t> keys = ready.join_key_columns(table);
    if (keys.empty()) return {};
    if (!kept) return stable->growing().parts(growing, keys);
    kept_index = &stable->index(*kept, keys);
    return {&kept_index, 1};
  }

 private:
  // The working table of `atom`, taken from the stable tables or kept there
  // when its table does not change; a filtered table is no copy of a stable
  // one any more.
  Table filtered(const AtomPlan& atom) {
    const bool keeps = stable && stable->is_stable(atom);
    kept = keeps ? stable->find(atom) : nullptr;
    growing = stable && !keeps && reads_whole_rows(atom) ? atom.source : nullptr;
    Table table;
    if (kept) {
      table = *kept;
    } else if (keeps) {
      kept = &stable->keep(atom, std::move(atom_table(atom).table));
      table = *kept;
    } else {
      table = std::move(atom_table(atom).table);
    }
    if (filter_table(table, tests.all)) {
      kept = nullptr;
      growing = nullptr;
    }
    return table;
  }

  const RulePlan& plan;
  StableTables* stable;
  const BodyTests tests;
  size_t atom_tables = 0;
  size_t binding_tables = 0;
  size_t next_atom = 0;
  size_t next_step = 0;
  size_t next_binding = 0;
  // The stable table that the last table next() gave copies, or null.
  const Table* kept = nullptr;
  // The source that the last table next() gave reads whole, when it is not
  // stable, or null.
  const Table* growing = nullptr;
  // The index index() gave last for a kept table.
  const RowIndex* kept_index = nullptr;
};

// A run of consecutive body tables of one data row whose column names no
// table before them has. Joined one at a time, each would write every row of
// the result again, one column wider, so that a long run costs the square of
// its width; the run is gathered into one row and joined once. A product
// with one row extends each row by the same cells, and no column of the run
// is used by another table of the run, so the one join keeps the columns and
// the rows that the joins one at a time keep, in the same order.
class OneRowRun {
 public:
  // Whether `table`, table k of the body, can join the run that `ready`, the
  // result so far, would take next.
  static bool takes(const Table& ready, const Table& table, size_t k, const UsesByColumn& uses) {
    const Matrix& grid = table.get_matrix();
    if (grid.get_y() == 0 || grid.data_end() != 2 || !joins_by_projection(ready)) return false;
    for (int32_t j = 0; j < grid.get_y(); ++j) {
      const CellText name = grid.get(0, j);
      const auto used = uses.find(name.view());
      if (name.empty() || used == uses.end() || used->second.first != k) return false;
    }
    return true;
  }

  // Adds `table`, table k of the body, that takes() accepted.
  void add(const Table& table, size_t k) {
    const Matrix& grid = table.get_matrix();
    for (int32_t j = 0; j < grid.get_y(); ++j) {
      header.push_back(grid.cell_at(0, j));
      cells.push_back(grid.cell_at(1, j));
    }
    last = k;
  }

  bool empty() const { return header.empty(); }
  // The body's index of the run's last table.
  size_t last_table() const { return last; }

  // The run as one table of one row; the run is empty again, and lets go of
  // its room before the join makes the wide result.
  Table take() {
    Table row("one row");
    row.get_matrix().set_size(2, static_cast<int32_t>(header.size()));
    for (size_t j = 0; j < header.size(); ++j) {
      row.get_matrix().at(0, static_cast<int32_t>(j)) = header[j];
      row.get_matrix().at(1, static_cast<int32_t>(j)) = cells[j];
    }
    std::vector<Cell>().swap(header);
    std::vector<Cell>().swap(cells);
    return row;
  }

 private:
  // A result without a name in column 0 shows no row, and its joins keep
  // every column; those stay one at a time.
  static bool joins_by_projection(const Table& ready) {
    const Matrix& grid = ready.get_matrix();
    return grid.get_y() > 0 && grid.get_x() > 0 && !grid.get(0, 0).empty();
  }

  std::vector<Cell> header;
  std::vector<Cell> cells;
  size_t last = 0;
};

// Joins `right`, table k of the body, to `ready` and drops the columns that
// neither the head nor a later table names; column 0 stays, as it decides
// where the rows end. With `distinct` the rows that the drop makes equal are
// written once, and `index`, when given, is that of `right` for the join.
Table join_keeping_needed(const RulePlan& plan, const Table& ready, const Table& right, size_t k,
                          const UsesByColumn& uses, bool distinct, RowIndexParts index) {
  const std::vector<std::string> names = ready.join_columns(right);
  // Without a name in column 0 the join shows no row, yet the next join
  // takes them all; a projection would drop them.
  if (ready.get_matrix().get_y() == 0 || names[0].empty()) return ready.join(right);
  std::vector<int32_t> cols;
  for (size_t i = 0; i < names.size(); ++i) {
    const auto used = uses.find(names[i]);
    if (i == 0 || plan.keeps(names[i]) || (used != uses.end() && used->second.last > k)) {
      cols.push_back(static_cast<int32_t>(i));
    }
  }
  if (distinct) return ready.join_project_distinct(right, cols, index);
  if (cols.size() == names.size()) return ready.join(right);
  return ready.join_project(right, cols);
}

std::vector<std::string> column_names(const Table& table) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < table.get_matrix().get_y(); ++i) names.emplace_back(table.get_matrix().get(0, i));
  return names;
}

// The columns of `names` that the plan keeps after the joins; column 0
// stays, as it decides where the rows end (a head of constants only keeps
// no other).
std::vector<int32_t> kept_columns(const RulePlan& plan, const std::vector<std::string>& names) {
  std::vector<int32_t> columns;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i == 0 || plan.keeps(names[i])) columns.push_back(static_cast<int32_t>(i));
  }
  return columns;
}

// Whether a join of `right` to `ready` had better index `ready` and take the
// rows of `right` through it: `right` would be indexed for this join alone
// (it has no kept index), and it has many more rows, which cost less to look
// up in a small index than to index. The rows then come in another order,
// which only a set may take.
bool probes_with(const Table& ready, const Table& right, RowIndexParts index) {
  if (!index.empty() || ready.join_key_columns(right).empty()) return false;
  return right.get_matrix().data_end() > 2 * int64_t{ready.get_matrix().data_end()};
}

// Joins the working tables left to right and keeps the columns the head
// names (the plan holds that there are some); the last join writes only
// those. With forms that act after the joins, it keeps the columns those
// read as well. With `distinct` no join writes a row twice, and the last one
// writes no row of `held`, and `none_held` tells whether it used it.
Table join_and_project(Diagnostics& diagnostics, const RulePlan& plan, BodyTables& body, bool distinct,
                       const RowSet* held, bool* none_held) {
  Table ready = body.next();
  const size_t last = body.size() - 1;
  // Only the joins before the last one drop columns by their later uses.
  const UsesByColumn uses = last > 1 ? body.uses() : UsesByColumn();
  OneRowRun run;
  // A join's name holds both operands' names: no one sees it before the
  // end, and kept it would grow with every join of a long body.
  const auto join_run = [&] {
    if (run.empty()) return;
    const size_t k = run.last_table();
    ready = join_keeping_needed(plan, ready, run.take(), k, uses, distinct, {});
    ready.set_name(plan.table_name);
  };
  for (size_t k = 1; k < last; ++k) {
    const Table right = body.next();
    if (run.takes(ready, right, k, uses)) {
      run.add(right, k);
      continue;
    }
    join_run();
    ready = join_keeping_needed(plan, ready, right, k, uses, distinct, body.index(ready, right));
    ready.set_name(plan.table_name);
  }
  join_run();
  const bool late = plan.has_late_forms();
  if (last > 0) {
    const Table right = body.next();
    const RowIndexParts index = body.index(ready, right);
    const bool swapped = distinct && probes_with(ready, right, index);
    const Table& left_side = swapped ? right : ready;
    const Table& right_side = swapped ? ready : right;
    const std::vector<std::string> names = left_side.join_columns(right_side);
    const std::vector<int32_t> columns = late ? kept_columns(plan, names) : plan.result_columns(names);
    // Forms after the joins still see every row, so `held` waits for them.
    ready = distinct ? left_side.join_project_distinct(right_side, columns, swapped ? RowIndexParts() : index,
                                                       late ? nullptr : held, none_held)
                     : left_side.join_project(right_side, columns);
  } else if (!late) {
    ready = ready.project(plan.result_columns(column_names(ready)));
    if (distinct) ready = ready.distinct();
  }
  ready.set_name(plan.table_name);
  if (!late) report_rows_cut_off(diagnostics, *plan.rule, ready);
  return ready;
}

// One side of a comparison over a joined table: its column, or -1 and the
// constant's cell.
struct TestSide {
  int32_t column = -1;
  Cell constant;

  TestSide(const std::vector<std::string>& names, const Term& term) {
    if (term.is_variable()) {
      column = static_cast<int32_t>(std::find(names.begin(), names.end(), term.text) - names.begin());
    } else {
      constant = Cell(term.text);
    }
  }
  // Its text in row i of `grid`, a value that outlives the grid's reads.
  CellText in(const Matrix& grid, int32_t i) const { return column < 0 ? constant.view() : grid.get(i, column); }
};

// The rows that pass every comparison of two terms.
Table with_tests(const Table& joined, const std::vector<TermComparison>& tests) {
  if (tests.empty()) return joined;
  const std::vector<std::string> names = column_names(joined);
  std::vector<std::pair<TestSide, TestSide>> sides;
  for (const TermComparison& test : tests) sides.emplace_back(TestSide(names, test.left), TestSide(names, test.right));
  const Matrix& grid = joined.get_matrix();
  return rows_where(joined, [&](int32_t i) {
    for (size_t k = 0; k < tests.size(); ++k) {
      const CellText left = sides[k].first.in(grid, i);
      const CellText right = sides[k].second.in(grid, i);
      if (!cells_compare(left, tests[k].op, right)) return false;
    }
    return true;
  });
}

}  // namespace

// A negated atom's working table (or the outcome of its test) and the index
// of its rows on all its columns. As in a join, an empty cell matches
// nothing, so a row with one is not indexed.
struct NegatedTables::Entry {
  explicit Entry(const AtomPlan& negation) : outcome(atom_table(negation)) {
    if (outcome.kind != AtomOutcome::Kind::working_table) return;
    const Matrix& grid = outcome.table.get_matrix();
    for (int32_t j = 0; j < grid.get_y(); ++j) key_columns.push_back(j);
    std::vector<int32_t> rows = rows_with_cells(grid, key_columns);
    // Rows past the table's end are no rows of it.
    rows.erase(std::lower_bound(rows.begin(), rows.end(), grid.visible_end() > 0 ? grid.data_end() : 1), rows.end());
    index = std::make_unique<RowIndex>(grid, key_columns, rows);
  }

  AtomOutcome outcome;
  std::vector<int32_t> key_columns;
  std::unique_ptr<RowIndex> index;
};

NegatedTables::NegatedTables() = default;
NegatedTables::~NegatedTables() = default;

const NegatedTables::Entry& NegatedTables::of(const AtomPlan& negation) {
  // The atom's text and its terms (an equality may have renamed them) and
  // the table it reads make its entry.
  std::string key = std::to_string(reinterpret_cast<uintptr_t>(negation.source));
  key += ")";
  key += negation.text();
  for (const std::string_view term : negation.read().terms) {
    key += ")";
    key += term;
  }
  std::unique_ptr<Entry>& entry = entries[key];
  if (!entry) entry = std::make_unique<Entry>(negation);
  return *entry;
}

namespace {

// The rows of `joined` that no row of a negated atom's working table
// matches on its columns.
Table without_matches(const Table& joined, const NegatedTables::Entry& negated) {
  const std::vector<std::string> names = column_names(joined);
  const std::vector<std::string> negated_names = column_names(negated.outcome.table);
  std::vector<int32_t> probe_columns;
  for (const std::string& name : negated_names) {
    probe_columns.push_back(static_cast<int32_t>(std::find(names.begin(), names.end(), name) - names.begin()));
  }
  const Matrix& grid = joined.get_matrix();
  std::vector<bool> matched(static_cast<size_t>(grid.data_end()), false);
  negated.index->for_each_pair(grid, probe_columns, grid.data_end(),
                               [&matched](int32_t i, int32_t) { matched[static_cast<size_t>(i)] = true; });
  return rows_where(joined, [&matched](int32_t i) { return !matched[static_cast<size_t>(i)]; });
}

// The result of the head's terms over the joined rows: a column's cells,
// or a constant in every row, under the head's column names.
Table head_table(const RulePlan& plan, const Table& joined) {
  const Matrix& grid = joined.get_matrix();
  const std::vector<std::string> names = column_names(joined);
  const auto width = static_cast<int32_t>(plan.head_terms.size());
  std::vector<int32_t> sources;
  std::vector<Cell> constants(plan.head_terms.size());
  for (size_t k = 0; k < plan.head_terms.size(); ++k) {
    const RulePlan::HeadTerm& term = plan.head_terms[k];
    if (term.constant) constants[k] = Cell(term.source);
    sources.push_back(
        term.constant ? -1 : static_cast<int32_t>(std::find(names.begin(), names.end(), term.source) - names.begin()));
  }
  const int32_t end = grid.visible_end() > 0 ? grid.data_end() : 1;
  Table result(plan.table_name);
  result.get_matrix().set_size(end, width);
  for (int32_t j = 0; j < width; ++j) result.set_column_name(plan.head_variables[static_cast<size_t>(j)], j);
  std::vector<const Cell*> row(static_cast<size_t>(std::max(grid.get_y(), 1)));
  std::vector<const Cell*> cells(plan.head_terms.size());
  for (int32_t i = 1; i < end; ++i) {
    grid.read_row(i, row.data(), grid.get_y());
    for (size_t k = 0; k < cells.size(); ++k)
      cells[k] = sources[k] < 0 ? &constants[k] : row[static_cast<size_t>(sources[k])];
    result.get_matrix().put_cells(i, cells.data());
  }
  return result;
}

// The plan's table; a set when `distinct`, reading the tables that `stable`
// keeps when it is given, and perhaps without the rows of `held`: then
// `none_held` is set.
Table compute(const RulePlan& plan, Diagnostics& diagnostics, bool distinct, StableTables* stable,
              NegatedTables* negated, const RowSet* held = nullptr, bool* none_held = nullptr) {
  bool used_held = false;
  // The "almost ready" tables (l_majdnemkesz): a working table per atom with
  // variables, and one per binding, which the joins then make one.
  BodyTables l_majdnemkesz(plan, stable);
  bool holds = l_majdnemkesz.tests_hold();
  Table ready = join_and_project(diagnostics, plan, l_majdnemkesz, distinct, held, &used_held);
  if (plan.has_late_forms()) {
    ready = with_tests(ready, plan.tests);
    NegatedTables these;
    for (const AtomPlan& negation : plan.negations) {
      const NegatedTables::Entry& entry = (negated ? *negated : these).of(negation);
      if (entry.outcome.kind == AtomOutcome::Kind::test_holds) holds = false;
      if (entry.outcome.kind == AtomOutcome::Kind::working_table) ready = without_matches(ready, entry);
    }
    ready = head_table(plan, ready);
    report_rows_cut_off(diagnostics, *plan.rule, ready);
    if (distinct) ready = ready.distinct();
  }
  if (!holds) ready = without_rows(ready);
  if (none_held) *none_held = used_held && holds;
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

bool reads_whole_rows(const AtomPlan& atom) {
  if (atom.unnamed()) return false;
  const AtomReading reading = atom.read();
  if (!reading.constants.empty() || !reading.equal_columns.empty()) return false;
  if (static_cast<int32_t>(reading.wcols.size()) != atom.source->get_matrix().get_y()) return false;
  for (size_t j = 0; j < reading.wcols.size(); ++j) {
    if (reading.wcols[j] != static_cast<int32_t>(j)) return false;
  }
  return true;
}

Table compute_plan(const RulePlan& plan, Diagnostics& diagnostics, NegatedTables* negated) {
  return compute(plan, diagnostics, false, nullptr, negated);
}

Table compute_set(const RulePlan& plan, Diagnostics& diagnostics, StableTables* stable, NegatedTables* negated,
                  const RowSet* held, bool* none_held) {
  return compute(plan, diagnostics, true, stable, negated, held, none_held);
}
