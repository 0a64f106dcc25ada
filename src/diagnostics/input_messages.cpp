#include "diagnostics/input_messages.h"

#include "diagnostics/message_text.h"

namespace message {

namespace {

std::string data_line_shape(int64_t cells, const std::string& table, int64_t columns) {
  return "data line has " + count_of(cells, "cell") + " but table " + quoted(table) + " has " +
         count_of(columns, "column");
}

}  // namespace

std::string usage() { return "usage: datalog [OPTION]... INPUT OUTPUT, or datalog (--graph or --sql) INPUT"; }

std::string try_help() { return "Try 'datalog --help'."; }

std::string missing_operands(const std::string& operands) { return "datalog: error: missing " + operands; }

std::string view_takes_no_output(const std::string& option) {
  return "datalog: error: " + option + " takes no OUTPUT: it writes to standard output";
}

std::string dialect_as_operand(const std::string& dialect) {
  return "datalog: error: --sql takes no OUTPUT: for the dialect " + quoted(dialect) + ", write --sql=" + dialect;
}

std::string graph_with_sql() { return "datalog: error: --graph and --sql cannot be combined: choose one"; }

std::string unknown_option(const std::string& option, const std::string& nearest) {
  const std::string text = "datalog: error: unknown option " + quoted(option);
  return nearest.empty() ? text : text + "; did you mean " + quoted(nearest) + "?";
}

std::string unknown_dialect(const std::string& dialect) {
  return "datalog: error: unknown SQL dialect " + quoted(dialect) + "; the dialects are sqlite, postgresql and duckdb";
}

std::string output_is_dash() {
  return "datalog: error: OUTPUT cannot be '-': standard output carries the console transcript";
}

std::string arguments_ignored(const std::vector<std::string>& arguments) {
  std::string list;
  for (const std::string& argument : arguments) list.append(" ").append(quoted(argument));
  return "datalog: warning: arguments after OUTPUT are ignored:" + list;
}

std::string input_empty() { return "the input has no rules and no tables"; }

std::string input_without_tables() {
  return "the input has rules but no tables (the tables follow the rules after an empty line)";
}

std::string input_without_rules() {
  return "the input has tables but no rules (the rules stand above the first empty line); the tables are only "
         "copied";
}

std::string cannot_open_input() { return "cannot open input file"; }

std::string cannot_read_input() { return "cannot read input file"; }

std::string in_table(const std::string& table) { return "in table " + quoted(table); }

std::string out_of_memory_loading() {
  return "memory ran out while loading the tables; the output file is not written";
}

std::string header_without_open_paren() { return "table header has no '('" + skipped("table"); }

std::string header_without_close_paren() { return "table header has no ')' after its '('" + skipped("table"); }

std::string header_text_after_close_paren(const std::string& text) {
  return "the table header ends at its first ')': the text " + quoted(text) + " after it is ignored and not saved";
}

std::string first_column_unnamed(const std::string& table) {
  return "the first column of table " + quoted(table) +
         " has no name, which hides every row; its data lines are skipped";
}

std::string data_line_starts_empty() { return "data line starts with an empty cell" + skipped("line"); }

std::string rule_in_table_section() {
  return "a rule line in the table section (rules stand above the first empty line); it is skipped "
         "with its data lines";
}

std::string data_line_too_wide(int64_t cells, const std::string& table, int64_t columns) {
  return data_line_shape(cells, table, columns) + skipped("line");
}

std::string data_line_too_wide_like_header(int64_t cells, const std::string& table, int64_t columns) {
  return data_line_too_wide(cells, table, columns) +
         "; it looks like a table header: is an empty line missing before this table?";
}

std::string data_line_too_wide_with_quote(int64_t cells, const std::string& table, int64_t columns) {
  return data_line_too_wide(cells, table, columns) + "; quotes do not protect a ',': every ',' ends a cell";
}

std::string data_line_empty_extras_dropped(int64_t cells, const std::string& table, int64_t columns) {
  return data_line_shape(cells, table, columns) + "; the empty cells after the last column are dropped";
}

std::string data_line_like_header(const std::string& table) {
  return "data line looks like a table header, but it is read as a row of table " + quoted(table) +
         ": is an empty line missing before this table?";
}

std::string data_line_close_paren() { return "')' ends a cell, as ',' does: the row is saved with ',' in its place"; }

std::string cell_with_blank(const std::string& cell, const std::string& column, const std::string& table,
                            bool at_start) {
  return "cell " + quoted(cell) + " in column " + quoted(column) + " of table " + quoted(table) +
         (at_start ? " begins" : " ends") + " with a blank, which is part of the cell (" + kBlanksArePartOfNames +
         "), so it equals and joins no cell written without it; later cells of the column are not told";
}

}  // namespace message
