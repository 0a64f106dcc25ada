#include "diagnostics/sql_messages.h"

#include "diagnostics/message_text.h"

namespace message {

std::string sql_table_too_wide(const std::string& table, int64_t columns, int64_t limit) {
  return "table " + quoted(table) + " has " + count_of(columns, "column") +
         ", more than an SQL table of the script holds (" + std::to_string(limit) + "); the script is not written";
}

std::string sql_table_with_nul(const std::string& table) {
  return "table " + quoted(table) + " holds a NUL byte, which no SQL text can hold; the script is not written";
}

std::string sql_rule_with_nul() {
  return "rule line holds a NUL byte, which no SQL text can hold; the script is not written";
}

std::string sql_text_beyond_ascii(const std::string& text, const std::vector<std::string>& options) {
  return "text " + quoted(text) +
         " holds bytes outside printable ASCII, which --sql has no escape for (a client encoding such as SJIS could "
         "read them as part of the next character); " +
         joined_or(options) +
         " writes them escaped; the script is "
         "not written";
}

std::string sql_text_not_utf8(const std::string& text, const std::vector<std::string>& options) {
  return "text " + quoted(text) + " is no UTF-8, which DuckDB cannot hold; " + joined_or(options) +
         " writes it; the script is not written";
}

std::string sql_result_too_wide(const std::string& rule, int64_t columns, int64_t limit) {
  return "rule " + quoted(rule) + " yields " + count_of(columns, "column") +
         ", more than an SQL table of the script holds (" + std::to_string(limit) + "); the script is not written";
}

std::string sql_row_too_big(const std::string& table, int64_t bytes, int64_t limit) {
  return "table " + quoted(table) + " has a row of " + std::to_string(bytes) + " bytes in PostgreSQL, more than the " +
         std::to_string(limit) +
         " a PostgreSQL row holds (its cells inline up to 23 bytes each, longer ones 18); the script is not written";
}

std::string sql_result_row_too_big(const std::string& rule, int64_t columns, int64_t bytes, int64_t limit) {
  return "rule " + quoted(rule) + " yields " + count_of(columns, "column") + ", whose rows may take " +
         std::to_string(bytes) + " bytes in PostgreSQL, more than the " + std::to_string(limit) +
         " a PostgreSQL row holds (its cells inline up to 23 bytes each, longer ones 18); the script is not written";
}

std::string sql_merge_names_from_rows(const std::string& rule, const std::string& table) {
  return "rule " + quoted(rule) + " merges into table " + quoted(table) +
         ", whose first column has no name: a run takes its column names from the first row it adds, which the "
         "script cannot know; the script is not written";
}

namespace {

std::string recursive_rules_on(const std::vector<int>& lines) {
  return "the recursive rules on " + std::string(lines.size() == 1 ? "line " : "lines ") +
         first_of(lines, [](int line) { return std::to_string(line); });
}

}  // namespace

std::string sql_recursion_beyond_script(const std::vector<int>& lines, const std::string& reason, bool fixpoint_can) {
  return recursive_rules_on(lines) +
         " are beyond an SQL WITH RECURSIVE, which takes one table derived by one rule that reads it in one "
         "atom: " +
         reason + (fixpoint_can ? " (--sql=postgresql writes them as a fixpoint in PL/pgSQL)" : "") +
         "; the script is not written";
}

std::string sql_recursion_beyond_fixpoint(const std::vector<int>& lines, const std::string& reason) {
  return recursive_rules_on(lines) + " are beyond the script's fixpoint: " + reason + "; the script is not written";
}

std::string sql_standard_form(const std::string& piece) {
  return quoted(piece) +
         " is a form of standard Datalog that the SQL script of --recursive translates outside a recursive "
         "component only where no table its rule reads may hold an empty cell (a negated atom, a variable twice "
         "in one atom, a comparison of two terms, a constant in the head); the script is not written";
}

}  // namespace message
