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

Table apply_comparison(const Table& table, int32_t column, const Comparison& comparison) {
  switch (comparison.op) {
    case Operator::less: return table.select_less(column, comparison.number);
    case Operator::less_equal: return table.select_less_equal(column, comparison.number);
    case Operator::bigger: return table.select_bigger(column, comparison.number);
    case Operator::bigger_equal: return table.select_bigger_equal(column, comparison.number);
    default: return table;
  }
}

bool passes(int32_t value, const Comparison& comparison) {
  switch (comparison.op) {
    case Operator::less: return value < comparison.number;
    case Operator::less_equal: return value <= comparison.number;
    case Operator::bigger: return value > comparison.number;
    case Operator::bigger_equal: return value >= comparison.number;
    default: return true;
  }
}

// Whether the comparison keeps every stored row below the header. A selection
// tests exactly those rows and lists the passing ones in order, so it would
// then only rename the table.
bool keeps_every_row(const Matrix& grid, int32_t column, const Comparison& comparison) {
  const int32_t end = grid.stored_end();
  for (int32_t r = 1; r < end; ++r) {
    if (!passes(read_integer(grid.get(r, column)), comparison)) return false;
  }
  return true;
}

// Filters every column named like the comparison's left side, in every table.
// A working table keeps its name: no one sees it, and a suffix per selection
// would make a long body's names grow with every comparison. Selections that
// would keep every row are left out, so that a body of many atoms and many
// comparisons costs a scan of the rows per pair, and a table that is not
// filtered keeps reading its rows without a list.
void filter_tables(std::vector<Table>& tables, const Comparison& comparison) {
  for (Table& table : tables) {
    for (int32_t j = 0; j < table.get_matrix().get_y(); ++j) {
      if (table.get_matrix().get(0, j) == comparison.column &&
          !keeps_every_row(table.get_matrix(), j, comparison)) {
        Table filtered = apply_comparison(table, j, comparison);
        filtered.set_name(table.get_name());
        table = std::move(filtered);
      }
    }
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

// Joins the working tables left to right and keeps the columns the head names.
std::optional<Table> join_and_project(Diagnostics& diagnostics, const RuleLine& rule,
                                      std::vector<Table>& tables_of_rule) {
  if (tables_of_rule.empty()) {
    diagnostics.error(rule.line, message::no_rows_to_take());
    return std::nullopt;
  }
  Table ready = std::move(tables_of_rule.front());
  for (size_t k = 1; k < tables_of_rule.size(); ++k) ready = ready.join(tables_of_rule[k]);
  std::vector<int32_t> cols;
  for (int32_t i = 0; i < ready.get_matrix().get_y(); ++i) {
    if (contains(rule.head, ready.get_matrix().get(0, i))) cols.push_back(i);
  }
  if (cols.empty()) {
    diagnostics.error(rule.line, message::head_names_no_column(rule.head));
    return std::nullopt;
  }
  ready = ready.project(cols);
  ready.set_name(atom_name(rule.head));
  report_rows_cut_off(diagnostics, rule, ready);
  return ready;
}

// Adds the rule's comparisons and bindings, left to right: a binding adds its
// one-row table, a comparison filters the tables gathered so far.
void apply_comparisons(std::ostream& console, const RuleLine& rule, std::vector<Table>& tables) {
  for (const std::string& item : rule.items) {
    if (is_table_atom(item)) continue;
    const Comparison comparison = read_comparison(item);
    if (comparison.op == Operator::equal) {
      if (comparison.number != 0) tables.push_back(binding_table(comparison.column, comparison.value));
    } else if (comparison.op == Operator::none) {
      console << console_text::kNoOperator;
    } else {
      filter_tables(tables, comparison);
    }
  }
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
