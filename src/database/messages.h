// The wording of every diagnostic, in the order of the passes that report
// them: the command line, files, loading, rule lines, evaluation. Each
// function returns one whole sentence; the Diagnostics class adds the place
// ("INPUT:LINE:" or "INPUT:LINE:COLUMN:") and the kind, so a message never
// repeats either. Every text taken from the input or the command line is
// quoted: at most about 80 bytes of it, with control characters escaped, so
// that no text can make a message long or start a line that looks like a
// diagnostic of its own. docs/diagnostics.md lists every message with an
// example, in this order; a unit test keeps the two alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace message {

// "1 column", "2 columns": a count with its noun.
std::string count_of(int64_t count, const std::string& noun);
// `text` with every control character written as an escape (\n, \x01).
std::string escaped(std::string_view text);
// How a message names a file: "<stdin>" for "-", else the path, escaped.
std::string file_label(const std::string& path);
// The two lines under a diagnostic about `column` (1-based) of line `line`:
// the line as a message quotes texts (escaped, at most about 80 bytes of it
// around the column), then a '^' under the column.
std::string source_excerpt(std::string_view text, int line, int column);

// The command line, and the line that closes a run with diagnostics.
std::string usage();
std::string try_help();
std::string missing_operands(const std::string& operands);
std::string view_takes_no_output(const std::string& option);
// `dialect` is the name of a dialect, as the user meant it.
std::string dialect_as_operand(const std::string& dialect);
std::string graph_with_sql();
std::string unknown_option(const std::string& option);
std::string unknown_dialect(const std::string& dialect);
std::string output_is_dash();
std::string arguments_ignored(const std::vector<std::string>& arguments);
std::string internal_failure(const std::string& what);
std::string cannot_write_console(const std::string& reason);
std::string console_closed();
std::string closing_count(int64_t errors, int64_t warnings);

// What the input as a whole lacks.
std::string input_empty();
std::string input_without_tables();
std::string input_without_rules();

// Files; each is followed by the operating system's reason.
std::string cannot_open_input();
std::string cannot_read_input();
std::string cannot_create_output();
std::string output_through_foreign_link();
std::string cannot_make_replacement();
std::string cannot_write_output();
std::string cannot_replace_output();
std::string evaluation_needs_input_again();
std::string cannot_write_graph();
std::string cannot_write_script();
std::string in_place_would_lose_lines(int64_t lines);
std::string in_place_would_change_lines(int64_t lines, int first_line);

// Where diagnostics were counted, and how many were not shown.
std::string in_table(const std::string& table);
std::string in_rule_section();
std::string not_shown(int64_t count, const std::string& severity, int line, const std::string& scope);

// Loading the stored tables.
std::string out_of_memory_loading();
std::string header_without_open_paren();
std::string header_without_close_paren();
std::string header_text_after_close_paren(const std::string& text);
std::string first_column_unnamed(const std::string& table);
std::string data_line_starts_empty();
std::string rule_in_table_section();
std::string data_line_too_wide(int64_t cells, const std::string& table, int64_t columns);
std::string data_line_too_wide_like_header(int64_t cells, const std::string& table, int64_t columns);
std::string data_line_too_wide_with_quote(int64_t cells, const std::string& table, int64_t columns);
std::string data_line_empty_extras_dropped(int64_t cells, const std::string& table, int64_t columns);
std::string data_line_like_header(const std::string& table);
std::string data_line_close_paren();

// Rule lines that are skipped.
std::string rule_skipped(const std::string& problem);
std::string no_arrow();
std::string no_arrow_but_colon_dash();
std::string no_arrow_in_block(int first, int last);
std::string head_without_open_paren(const std::string& head);
std::string head_without_close_paren(const std::string& head);
std::string empty_body();
std::string empty_item();
std::string item_without_open_paren(const std::string& item);
std::string empty_term(const std::string& atom);
std::string binding_without_variable(const std::string& item);
std::string binding_with_delimiter(const std::string& item);

// Rule lines that run, but perhaps not as meant: the head, the body items
// from left to right, then what the result keeps. Those that name a part of
// the line that the run ignores are errors and end in "; the rule is
// evaluated without it" (the others are warnings).
std::string head_name_with_blank(const std::string& head, const std::string& table);
std::string term_with_blank(const std::string& term, const std::string& atom);
std::string head_differs_from_key(const std::string& head, const std::string& key, bool key_is_node);
std::string head_differs_by_blank(const std::string& head, const std::string& key, bool key_is_node);
std::string head_names_stored_table(const std::string& table);
std::string atom_name_with_blank(const std::string& atom, const std::string& table);
std::string term_reads_as_zero(const std::string& term, const std::string& atom);
std::string atom_text_after_close(const std::string& atom, const std::string& ignored);
std::string item_ends_with_blank(const std::string& item);
std::string item_ends_with_period(const std::string& item);
std::string blank_before_comment(const std::string& item, bool spoils_atom);
std::string item_without_operator(const std::string& item);
std::string unknown_operator(const std::string& item, const std::string& op);
std::string comparison_column_with_blank(const std::string& item, const std::string& column);
std::string comparison_column_missing(const std::string& item, const std::string& column);
std::string comparison_value_not_number(const std::string& item, const std::string& value, int64_t reads_as);
std::string binding_binds_nothing(const std::string& item);
std::string atom_unlike_head(const std::string& atom, const std::string& table, const std::string& head);
std::string atom_reads_own_derivation(const std::string& atom, const std::string& table);
std::string head_term_unbound(const std::string& term);
std::string column_kept_by_substring(const std::string& column, const std::string& head);
std::string head_order_differs(const std::string& head, const std::string& head_order, const std::string& result_order);

// Evaluating a rule.
// `nearest`, when not empty, is the existing table name it probably meant.
std::string missing_table(const std::string& table, const std::string& atom, const std::string& nearest);
std::string missing_table_derived_later(const std::string& table, const std::string& atom, int line,
                                        const std::string& head);
std::string too_many_terms(const std::string& atom, int64_t terms, const std::string& table, int64_t columns);
std::string fewer_terms(const std::string& atom, int64_t terms, const std::string& table, int64_t columns);
std::string no_rows_to_take();
std::string head_names_no_column(const std::string& head);
std::string unsafe_head_variable(const std::string& variable);
std::string rows_cut_off(int64_t row, const std::string& table, int64_t rows_after);
std::string result_names_stored_table(const std::string& table);
std::string merge_width_differs(const std::string& rule, int64_t got, const std::string& table, int64_t have);
std::string result_width_differs(int64_t got, const std::string& table, int64_t have);
std::string result_too_large();
std::string out_of_memory_in_rule();
std::string out_of_memory_finishing(const std::string& table);
// `others` are the lines of the cycle's other rules, `atoms` its atoms.
std::string cycle(const std::vector<int>& others, const std::vector<std::string>& atoms);
// `tables` are the tables of the recursive component.
std::string out_of_memory_in_fixpoint(const std::vector<std::string>& tables);
std::string fixpoint_too_large(const std::vector<std::string>& tables);

// Translating the run to SQL (--sql): what no script can carry, so that none
// is written. `limit` is the most cells an SQL table of the script holds.
std::string sql_table_too_wide(const std::string& table, int64_t columns, int64_t limit);
std::string sql_table_with_nul(const std::string& table);
std::string sql_rule_with_nul();
std::string sql_text_beyond_ascii(const std::string& text, const std::vector<std::string>& options);
std::string sql_text_not_utf8(const std::string& text, const std::vector<std::string>& options);
std::string sql_result_too_wide(const std::string& rule, int64_t columns, int64_t limit);
std::string sql_merge_names_from_rows(const std::string& rule, const std::string& table);
std::string sql_recursion_beyond_script(const std::vector<int>& lines, const std::string& reason);

}  // namespace message
