#include "evaluation/rule_evaluation.h"

#include <utility>

#include "database/messages.h"
#include "text/console_texts.h"
#include "text/scanning.h"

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

void print_result(std::ostream& console, const Table& result) {
  console << console_text::kResultStartBefore << result.get_name() << console_text::kResultStartAfter;
  result.print(console);
  console << console_text::kResultEnd;
  console.flush();
}

// What one body atom gives its rule: a working table; an existence test that
// holds or fails (an atom of constants only, which adds no table); or an
// error, reported, that skips the rule.
struct AtomOutcome {
  enum class Kind { working_table, test_holds, test_fails, error };
  Kind kind;
  Table table;  // the working table, for Kind::working_table

  static AtomOutcome error() { return {Kind::error, Table()}; }
};

// The working table of one atom: rows selected by its constants, columns
// renamed after its variables and cut down to them.
AtomOutcome atom_table(Database& db, const RuleLine& rule, const Piece& atom) {
  const std::vector<std::string> terms = atom_terms(atom.text);
  const Table* source = atom_source(db, rule, atom, terms);
  if (!source) return AtomOutcome::error();
  // Found on the table itself, the end of its data rows is known to every
  // copy and view of it below.
  source->get_matrix().data_end();
  std::optional<Table> selected;
  std::vector<int32_t> wcols;
  for (int32_t count = 0; count < static_cast<int32_t>(terms.size()); ++count) {
    if (!is_constant(terms[count])) {
      wcols.push_back(count);
    } else {
      selected = (selected ? *selected : *source).select(count, terms[count]);
    }
  }
  if (wcols.empty()) {
    const bool holds = (selected ? *selected : *source).get_matrix().visible_end() > 1;
    return {holds ? AtomOutcome::Kind::test_holds : AtomOutcome::Kind::test_fails, Table()};
  }
  // The copy shares the source's cells and gets a header of its own. It is
  // renamed before the projection, whose end the renamed first cell decides.
  Table t = selected ? std::move(*selected) : *source;
  for (int32_t column : wcols) t.set_column_name(terms[column], column);
  return {AtomOutcome::Kind::working_table, t.project(wcols)};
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

// The columns of a table with these column names that the head names.
std::vector<int32_t> head_columns(const RuleLine& rule, const std::vector<std::string>& names) {
  std::vector<int32_t> cols;
  for (size_t i = 0; i < names.size(); ++i) {
    if (contains(rule.head, names[i])) cols.push_back(static_cast<int32_t>(i));
  }
  return cols;
}

// Joins tables[k] to `ready` and drops the columns that neither the head nor
// a later table names; column 0 stays, as it decides where the rows end.
Table join_keeping_needed(const RuleLine& rule, const Table& ready, const std::vector<Table>& tables, size_t k) {
  const std::vector<std::string> names = ready.join_columns(tables[k]);
  // Without a name in column 0 the join shows no row, yet the next join
  // takes them all; a projection would drop them.
  if (ready.get_matrix().get_y() == 0 || names[0].empty()) return ready.join(tables[k]);
  std::vector<int32_t> cols;
  for (size_t i = 0; i < names.size(); ++i) {
    bool needed = i == 0 || contains(rule.head, names[i]);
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
// names; the last join writes only those.
std::optional<Table> join_and_project(Diagnostics& diagnostics, const RuleLine& rule,
                                      std::vector<Table>& tables_of_rule) {
  if (tables_of_rule.empty()) {
    diagnostics.error(rule.line, message::no_rows_to_take());
    return std::nullopt;
  }
  Table ready = std::move(tables_of_rule.front());
  const size_t last = tables_of_rule.size() - 1;
  for (size_t k = 1; k < last; ++k) ready = join_keeping_needed(rule, ready, tables_of_rule, k);
  std::vector<int32_t> cols;
  if (last > 0) {
    cols = head_columns(rule, ready.join_columns(tables_of_rule[last]));
    ready = cols.empty() ? ready.join(tables_of_rule[last]) : ready.join_project(tables_of_rule[last], cols);
  } else {
    std::vector<std::string> names;
    for (int32_t i = 0; i < ready.get_matrix().get_y(); ++i) names.emplace_back(ready.get_matrix().get(0, i));
    cols = head_columns(rule, names);
    if (!cols.empty()) ready = ready.project(cols);
  }
  if (cols.empty()) {
    diagnostics.error(rule.line, message::head_names_no_column(rule.head));
    return std::nullopt;
  }
  ready.set_name(atom_name(rule.head));
  report_rows_cut_off(diagnostics, rule, ready);
  return ready;
}

// Adds the rule's comparisons and bindings, left to right: a binding adds its
// one-row table, a comparison filters the tables gathered so far. Filters
// commute, so the comparisons between two bindings filter together.
void apply_comparisons(std::ostream& console, const RuleLine& rule, std::vector<Table>& tables) {
  std::vector<Comparison> pending;
  for (const std::string& item : rule.items) {
    if (is_table_atom(item)) continue;
    Comparison comparison = read_comparison(item);
    if (comparison.op == Operator::equal) {
      filter_tables(tables, pending);
      pending.clear();
      if (comparison.number != 0) tables.push_back(binding_table(comparison.column, comparison.value));
    } else if (comparison.op == Operator::none) {
      console << console_text::kNoOperator;
    } else {
      pending.push_back(std::move(comparison));
    }
  }
  filter_tables(tables, pending);
}

}  // namespace

const Table* atom_source(Database& db, const RuleLine& rule, const Piece& atom,
                         const std::vector<std::string>& terms) {
  const std::string table_name = atom_name(atom.text);
  const Table* source = db.find_table(table_name);
  Diagnostics& diagnostics = db.get_diagnostics();
  if (!source) {
    const std::string nearest = db.similar_table_name(table_name);
    diagnostics.error(rule.line, atom.column, message::missing_table(table_name, atom.text, nearest));
    return nullptr;
  }
  const int32_t width = source->get_matrix().get_y();
  if (static_cast<int64_t>(terms.size()) > width) {
    diagnostics.error(rule.line, atom.column,
                      message::too_many_terms(atom.text, static_cast<int64_t>(terms.size()), table_name, width));
    return nullptr;
  }
  return source;
}

std::optional<Table> evaluate_rule(Database& db, const RuleLine& rule) {
  std::vector<Table> l_majdnemkesz;
  bool holds = true;
  for (size_t k = 0; k < rule.items.size(); ++k) {
    if (!is_table_atom(rule.items[k])) continue;
    AtomOutcome outcome = atom_table(db, rule, {rule.items[k], rule.item_columns[k]});
    if (outcome.kind == AtomOutcome::Kind::error) return std::nullopt;
    if (outcome.kind == AtomOutcome::Kind::test_fails) holds = false;
    if (outcome.kind == AtomOutcome::Kind::working_table) l_majdnemkesz.push_back(std::move(outcome.table));
  }
  apply_comparisons(db.get_console(), rule, l_majdnemkesz);
  std::optional<Table> ready = join_and_project(db.get_diagnostics(), rule, l_majdnemkesz);
  if (!ready) return std::nullopt;
  if (!holds) ready = without_rows(*ready);
  print_result(db.get_console(), *ready);
  return ready;
}
