// The messages of the input pass: the command line, the input file as a
// whole and the loading of its stored tables. Each returns one whole sentence;
// the Diagnostics class adds the place and the kind, so a message never
// repeats either. docs/diagnostics.md lists them with an example each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace message {

// The command line.
std::string usage();
std::string try_help();
std::string missing_operands(const std::string& operands);
std::string view_takes_no_output(const std::string& option);
// `dialect` is the name of a dialect, as the user meant it.
std::string dialect_as_operand(const std::string& dialect);
std::string graph_with_sql();
// `nearest`, when not empty, is the option it probably meant.
std::string unknown_option(const std::string& option, const std::string& nearest);
std::string unknown_dialect(const std::string& dialect);
std::string output_is_dash();
std::string arguments_ignored(const std::vector<std::string>& arguments);

// What the input as a whole lacks.
std::string input_empty();
std::string input_without_tables();
std::string input_without_rules();

// The input file; each is followed by the operating system's reason.
std::string cannot_open_input();
std::string cannot_read_input();

// Loading the stored tables; `in_table` is the scope of a table's diagnostics.
std::string in_table(const std::string& table);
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
// `at_start`: the blank begins the cell, else it ends it.
std::string cell_with_blank(const std::string& cell, const std::string& column, const std::string& table,
                            bool at_start);

}  // namespace message
