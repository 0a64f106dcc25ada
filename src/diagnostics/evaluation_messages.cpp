#include "diagnostics/evaluation_messages.h"

#include "diagnostics/message_text.h"
#include "text/scanning.h"

namespace message {

std::string missing_table(const std::string& table, const std::string& atom, const std::string& nearest) {
  std::string text = "table " + quoted(table) + " of body atom " + quoted(atom) +
                     " does not exist (neither stored nor derived so far)" + skipped("rule");
  if (nearest.empty()) return text;
  text += "; did you mean " + quoted(nearest) + "?";
  return without_blanks(table) == nearest ? text + " (" + kBlanksArePartOfNames + ")" : text;
}

std::string missing_table_derived_later(const std::string& table, const std::string& atom, int line,
                                        const std::string& head) {
  return "table " + quoted(table) + " of body atom " + quoted(atom) + " does not exist yet" + skipped("rule") + "; " +
         quoted(table) + " is derived by line " + std::to_string(line) + ", after this rule, whose head is written " +
         quoted(head) + ": write the atom exactly so";
}

std::string too_many_terms(const std::string& atom, int64_t terms, const std::string& table, int64_t columns) {
  return "body atom " + quoted(atom) + " has " + count_of(terms, "term") + " but table " + quoted(table) + " has " +
         count_of(columns, "column") + skipped("rule");
}

std::string fewer_terms(const std::string& atom, int64_t terms, const std::string& table, int64_t columns) {
  return "body atom " + quoted(atom) + " names " + std::to_string(terms) + " of the " + count_of(columns, "column") +
         " of table " + quoted(table) + ", from the first; the others are not read";
}

std::string no_rows_to_take() { return "rule has no table atom and no binding to take rows from" + skipped("rule"); }

std::string head_names_no_column(const std::string& head) {
  return "the head " + quoted(head) + " names no column of the rule's body" + skipped("rule");
}

std::string unsafe_head_variable(const std::string& variable) {
  return "head variable " + quoted(variable) + " gets no value from a body atom or a binding: the rule is unsafe" +
         skipped("rule");
}

std::string unsafe_compared_variable(const std::string& variable) {
  return "variable " + quoted(variable) +
         " of a comparison gets no value from a body atom or a binding: the rule is unsafe" + skipped("rule");
}

std::string binding_holds_no_cell(const std::string& item) {
  return quoted(item) + " binds a text that holds ')', which no cell can hold (a data line ends a cell there)" +
         skipped("rule");
}

std::string binding_to_empty_text(const std::string& item) {
  return quoted(item) + " binds the empty text, and a row whose first cell is empty ends its table" + skipped("rule");
}

std::string unsafe_negated_variable(const std::string& variable, const std::string& atom) {
  return "variable " + quoted(variable) + " of the negated atom " + quoted(atom) +
         " gets no value from a positive body atom or a binding: the rule is unsafe" + skipped("rule");
}

std::string rows_cut_off(int64_t row, const std::string& table, int64_t rows_after) {
  return "row " + std::to_string(row) + " of the result has an empty first cell, which ends table " + quoted(table) +
         ": it and the " + count_of(rows_after, "row") + " after it are not shown or saved";
}

std::string result_names_stored_table(const std::string& table) {
  return "the result " + quoted(table) + " names a stored table, which rules never change; it is dropped";
}

std::string merge_width_differs(const std::string& rule, int64_t got, const std::string& table, int64_t have) {
  return "rule " + quoted(rule) + " yields " + count_of(got, "column") + " but table " + quoted(table) + " has " +
         count_of(have, "column") + "; its rows are merged column by column";
}

std::string result_width_differs(int64_t got, const std::string& table, int64_t have) {
  return "the rule yields " + count_of(got, "column") + " but table " + quoted(table) + " has " +
         count_of(have, "column") + ", and a table has one number of columns" + skipped("rule");
}

std::string result_too_large() { return "the rule's result has more rows than a table can hold" + skipped("rule"); }

std::string out_of_memory_in_rule() { return "memory ran out while evaluating the rule" + skipped("rule"); }

std::string out_of_memory_finishing(const std::string& table) {
  return "memory ran out while sorting or printing table " + quoted(table) +
         ", which this rule derived first; the table is left out";
}

namespace {

// "table 'a'" or "tables 'a', 'b'", the first few of them.
std::string tables_named(const std::vector<std::string>& tables) {
  return std::string(tables.size() == 1 ? "table " : "tables ") +
         first_of(tables, [](const std::string& table) { return quoted(table); });
}

std::string left_out(const std::vector<std::string>& tables) {
  return tables.size() == 1 ? "the table is left out" : "those tables are left out";
}

}  // namespace

std::string out_of_memory_in_fixpoint(const std::vector<std::string>& tables) {
  return "memory ran out while evaluating the recursive rules of " + tables_named(tables) + " to their fixpoint; " +
         left_out(tables);
}

std::string fixpoint_too_large(const std::vector<std::string>& tables) {
  return "the recursive rules of " + tables_named(tables) + " derive more rows than a table can hold; " +
         left_out(tables);
}

}  // namespace message
