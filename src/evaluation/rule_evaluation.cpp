// One rule into one table: each body atom becomes a working table whose
// columns are named after its variables (constants select rows and drop their
// column), comparisons filter those tables or add one-row binding tables, the
// tables are joined left to right, and the head keeps the columns it names.

#include <algorithm>
#include <utility>

#include "database/database.h"
#include "evaluation/rule_line.h"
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
  console << "\n ############   Kesz a " << result.get_name() << " tabla\t################ \n\n";
  result.print(console);
  console << "\n ############  ---------------\t################ \n";
  console.flush();
}

}  // namespace

// The working table of one atom, or nothing when the rule cannot use it. An
// atom of constants only is an existence test: `holds` is cleared when no row
// passes it, and it adds no table.
std::optional<Table> Database::atom_table(const RuleLine& rule, const std::string& atom,
                                          bool& usable, bool& holds) {
  const std::string table_name = atom_name(atom);
  const Table* source = find_table(table_name);
  if (!source) {
    diagnostics.error(rule.line, "table '" + table_name + "' of body atom '" + atom +
                                     "' does not exist (neither stored nor derived so far); the rule is skipped");
    usable = false;
    return std::nullopt;
  }
  const std::vector<std::string> terms = atom_terms(atom);
  const int32_t width = source->get_matrix().get_y();
  if (static_cast<int64_t>(terms.size()) > width) {
    diagnostics.error(rule.line, "body atom '" + atom + "' has " +
                                     count_of(static_cast<int64_t>(terms.size()), "term") +
                                     " but table '" + table_name + "' has " +
                                     count_of(width, "column") + "; the rule is skipped");
    usable = false;
    return std::nullopt;
  }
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
    if ((selected ? *selected : *source).get_matrix().visible_end() <= 1) holds = false;
    return std::nullopt;
  }
  // The copy shares the source's cells and gets a header of its own. It is
  // renamed before the projection, whose end the renamed first cell decides.
  Table t = selected ? std::move(*selected) : *source;
  for (int32_t column : wcols) t.set_column_name(terms[column], column);
  return t.project(wcols);
}

std::optional<Table> Database::evaluate_rule(const RuleLine& rule) {
  std::vector<Table> l_majdnemkesz;
  bool usable = true;
  bool holds = true;
  for (const std::string& item : rule.items) {
    if (!is_table_atom(item)) continue;
    std::optional<Table> t = atom_table(rule, item, usable, holds);
    if (!usable) return std::nullopt;
    if (t) l_majdnemkesz.push_back(std::move(*t));
  }
  for (const std::string& item : rule.items) {
    if (is_table_atom(item)) continue;
    const Comparison comparison = read_comparison(item);
    if (comparison.op == Operator::equal) {
      if (comparison.number != 0) l_majdnemkesz.push_back(binding_table(comparison.column, comparison.value));
    } else if (comparison.op == Operator::none) {
      console << "\n!!!!!!!!!!!!!!!!!!!!  MASODIK MENETEL BAJ VAN  !!!!!!!!!!!!!!!!\n";
    } else {
      filter_tables(l_majdnemkesz, comparison);
    }
  }
  std::optional<Table> ready = join_and_project(rule, l_majdnemkesz);
  if (!ready) return std::nullopt;
  if (!holds) ready = without_rows(*ready);
  print_result(console, *ready);
  return ready;
}

// Joins the working tables left to right and keeps the columns the head names.
std::optional<Table> Database::join_and_project(const RuleLine& rule, std::vector<Table>& tables_of_rule) {
  if (tables_of_rule.empty()) {
    diagnostics.error(rule.line, "rule has no table atom and no binding to take rows from; the rule is skipped");
    return std::nullopt;
  }
  Table ready = std::move(tables_of_rule.front());
  for (size_t k = 1; k < tables_of_rule.size(); ++k) ready = ready.join(tables_of_rule[k]);
  std::vector<int32_t> cols;
  for (int32_t i = 0; i < ready.get_matrix().get_y(); ++i) {
    if (contains(rule.head, ready.get_matrix().get(0, i))) cols.push_back(i);
  }
  if (cols.empty()) {
    diagnostics.error(rule.line, "the head '" + rule.head + "' names no column of the rule's body; the rule is skipped");
    return std::nullopt;
  }
  ready = ready.project(cols);
  ready.set_name(atom_name(rule.head));
  report_rows_cut_off(rule, ready);
  return ready;
}

// A row whose first cell is empty ends a table: it and the rows after it are
// never shown or saved, so the user hears of it.
void Database::report_rows_cut_off(const RuleLine& rule, const Table& result) {
  const Matrix& grid = result.get_matrix();
  const int32_t end = grid.visible_end();
  const int32_t stored = grid.stored_end();
  if (end == 0 || end >= stored) return;
  diagnostics.warning(rule.line, "row " + std::to_string(end) + " of the result has an empty first cell, which ends table '" +
                                     result.get_name() + "': it and the " + count_of(stored - end - 1, "row") +
                                     " after it are not shown or saved");
}
