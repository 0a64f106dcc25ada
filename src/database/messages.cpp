#include "database/messages.h"

namespace message {

std::string count_of(int64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string skipped(const std::string& what) { return "; the " + what + " is skipped"; }

std::string data_line_shape(int64_t cells, const std::string& table, int64_t columns) {
  return "data line has " + count_of(cells, "cell") + " but table " + quoted(table) + " has " +
         count_of(columns, "column");
}

}  // namespace

std::string usage() { return "usage: datalog INPUT OUTPUT\n       datalog --graph INPUT"; }

std::string internal_failure(const std::string& what) { return "datalog: error: " + what; }

std::string cannot_open_input() { return "cannot open input file"; }

std::string cannot_read_input() { return "cannot read input file"; }

std::string cannot_write_graph() { return "cannot write the graph of its rules to standard output"; }

std::string cannot_create_output() { return "cannot create output file"; }

std::string cannot_write_output() { return "cannot write output file"; }

std::string evaluation_needs_input_again() {
  return "evaluation stopped: the input file cannot be read again";
}

std::string header_without_open_paren() { return "table header has no '('" + skipped("table"); }

std::string header_without_close_paren() {
  return "table header has no ')' after its '('" + skipped("table");
}

std::string first_column_unnamed(const std::string& table) {
  return "the first column of table " + quoted(table) +
         " has no name, which hides every row; its data lines are skipped";
}

std::string data_line_starts_empty() { return "data line starts with an empty cell" + skipped("line"); }

std::string data_line_too_wide(int64_t cells, const std::string& table, int64_t columns) {
  return data_line_shape(cells, table, columns) + skipped("line");
}

std::string data_line_empty_extras_dropped(int64_t cells, const std::string& table, int64_t columns) {
  return data_line_shape(cells, table, columns) + "; the empty cells after the last column are dropped";
}

std::string rule_skipped(const std::string& problem) { return problem + skipped("line"); }

std::string no_arrow() { return "rule line has no '<-'"; }

std::string head_without_open_paren(const std::string& head) {
  return "rule head " + quoted(head) + " has no '('";
}

std::string head_without_close_paren(const std::string& head) {
  return "rule head " + quoted(head) + " has no ')'";
}

std::string empty_body() { return "rule has an empty body"; }

std::string empty_item() { return "empty body item (a doubled, leading or trailing ',')"; }

std::string item_without_open_paren(const std::string& item) {
  return "body item " + quoted(item) + " ends in ')' but has no '('";
}

std::string empty_term(const std::string& atom) { return "empty term in body atom " + quoted(atom); }

std::string binding_without_variable(const std::string& item) {
  return "binding " + quoted(item) + " has no variable before its '='";
}

std::string binding_with_delimiter(const std::string& item) {
  return "binding " + quoted(item) + " holds ',' or ')', which no column name or cell can hold";
}

std::string item_without_operator(const std::string& item) {
  return "body item " + quoted(item) + " is no table atom and has no operator; it has no effect";
}

std::string binding_binds_nothing(const std::string& item) {
  return quoted(item) + " binds nothing: its right side does not read as a nonzero integer";
}

std::string head_differs_from_key(const std::string& head, const std::string& key, bool key_is_node) {
  const std::string outcome = key_is_node ? "it is evaluated with the rules for " + quoted(key)
                                          : "nothing is written " + quoted(key) + ", so it is never evaluated";
  return "text between the head's ')' and '<-' makes the head " + quoted(head) + " differ from its key " +
         quoted(key) + ": " + outcome;
}

std::string head_names_stored_table(const std::string& table) {
  return "rule derives the stored table " + quoted(table) + ", which rules never change: it is not evaluated";
}

std::string atom_unlike_head(const std::string& atom, const std::string& table, const std::string& head) {
  return "body atom " + quoted(atom) + " is written like no rule head, so it is not evaluated after the rules "
         "that derive " + quoted(table) + "; did you mean " + quoted(head) + "?";
}

std::string missing_table(const std::string& table, const std::string& atom) {
  return "table " + quoted(table) + " of body atom " + quoted(atom) +
         " does not exist (neither stored nor derived so far)" + skipped("rule");
}

std::string too_many_terms(const std::string& atom, int64_t terms, const std::string& table, int64_t columns) {
  return "body atom " + quoted(atom) + " has " + count_of(terms, "term") + " but table " + quoted(table) +
         " has " + count_of(columns, "column") + skipped("rule");
}

std::string no_rows_to_take() {
  return "rule has no table atom and no binding to take rows from" + skipped("rule");
}

std::string head_names_no_column(const std::string& head) {
  return "the head " + quoted(head) + " names no column of the rule's body" + skipped("rule");
}

std::string rows_cut_off(int64_t row, const std::string& table, int64_t rows_after) {
  return "row " + std::to_string(row) + " of the result has an empty first cell, which ends table " +
         quoted(table) + ": it and the " + count_of(rows_after, "row") + " after it are not shown or saved";
}

std::string result_names_stored_table(const std::string& table) {
  return "the result " + quoted(table) + " names a stored table, which rules never change; it is dropped";
}

std::string merge_width_differs(const std::string& rule, int64_t got, const std::string& table, int64_t have) {
  return "rule " + quoted(rule) + " yields " + count_of(got, "column") + " but table " + quoted(table) +
         " has " + count_of(have, "column") + "; its rows are merged column by column";
}

std::string cycle(const std::string& atoms) {
  return "the rules depend on each other in a cycle; evaluation stopped with these atoms left: " + atoms;
}

}  // namespace message
