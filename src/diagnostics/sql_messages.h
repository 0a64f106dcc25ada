// The messages of the SQL translation (--sql): what no script can carry, so
// that none is written. Each returns one whole sentence; the Diagnostics class
// adds the place and the kind. docs/diagnostics.md lists them with an example
// each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace message {

// `limit` is the most cells an SQL table of the script holds.
std::string sql_table_too_wide(const std::string& table, int64_t columns, int64_t limit);
std::string sql_table_with_nul(const std::string& table);
std::string sql_rule_with_nul();
std::string sql_text_beyond_ascii(const std::string& text, const std::vector<std::string>& options);
std::string sql_text_not_utf8(const std::string& text, const std::vector<std::string>& options);
std::string sql_result_too_wide(const std::string& rule, int64_t columns, int64_t limit);
// `bytes` is what a row takes in PostgreSQL, more than its `limit`.
std::string sql_row_too_big(const std::string& table, int64_t bytes, int64_t limit);
std::string sql_result_row_too_big(const std::string& rule, int64_t columns, int64_t bytes, int64_t limit);
std::string sql_merge_names_from_rows(const std::string& rule, const std::string& table);
// `fixpoint_can`: --sql=postgresql writes the rules as a fixpoint.
std::string sql_recursion_beyond_script(const std::vector<int>& lines, const std::string& reason, bool fixpoint_can);
std::string sql_recursion_beyond_fixpoint(const std::vector<int>& lines, const std::string& reason);
std::string sql_standard_form(const std::string& piece);

}  // namespace message
