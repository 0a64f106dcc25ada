// docs/diagnostics.md lists every diagnostic with an example, in the order
// of the message tables of src/diagnostics, one per pass. This test keeps
// them from drifting: the names must be those the tables' headers declare, in
// their order, each table's source must define them in that order, and each
// example message must be exactly what the code words for that example.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/evaluation_messages.h"
#include "diagnostics/input_messages.h"
#include "diagnostics/output_messages.h"
#include "diagnostics/rule_messages.h"
#include "diagnostics/sql_messages.h"

namespace {

std::string read_source_file(const std::string& relative) {
  std::ifstream in(std::string(DATALOG_SOURCE_DIR) + "/" + relative);
  if (!in) ADD_FAILURE() << "cannot open " << relative;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The functions that a source file declares or defines at the start of a
// line, in order.
std::vector<std::string> functions_in(const std::string& relative) {
  std::vector<std::string> names;
  std::istringstream source(read_source_file(relative));
  const std::regex declaration(R"(^std::string (\w+)\()");
  std::smatch match;
  for (std::string line; std::getline(source, line);) {
    if (std::regex_search(line, match, declaration)) names.push_back(match[1]);
  }
  return names;
}

// The message tables, in the order of the passes that report them.
const char* const kTables[] = {"input_messages", "rule_messages", "evaluation_messages", "output_messages",
                               "sql_messages"};

// The functions of every table's header (".h") or source (".cpp"), in
// order, without those that only build other messages.
std::vector<std::string> table_functions(const std::string& extension) {
  std::vector<std::string> names;
  for (const char* table : kTables) {
    for (std::string& name : functions_in(std::string("src/diagnostics/") + table + extension)) {
      // The scopes that a count of hidden diagnostics names, and the start of
      // every skipped rule line.
      static const char* const pieces[] = {"rule_skipped", "in_table", "in_rule_section"};
      if (std::find(std::begin(pieces), std::end(pieces), name) == std::end(pieces)) names.push_back(std::move(name));
    }
  }
  return names;
}

// The message functions the tables declare, in order.
std::vector<std::string> declared_messages() { return table_functions(".h"); }

struct TableRow {
  std::string name;
  std::string message;
};

// The rows of the table of diagnostics: | `name` | kind | example | `message` |
std::vector<TableRow> documented_rows() {
  std::vector<TableRow> rows;
  std::istringstream page(read_source_file("docs/diagnostics.md"));
  const std::regex row(R"(^\| `(\w+)` \| [^|]+ \| [^|]+ \| `(.*)` \|$)");
  std::smatch match;
  for (std::string line; std::getline(page, line);) {
    if (std::regex_match(line, match, row)) rows.push_back({match[1], match[2]});
  }
  return rows;
}

// What each message says for the documented example.
const std::map<std::string, std::function<std::string()>>& examples() {
  using namespace message;
  static const std::map<std::string, std::function<std::string()>> all{
      {"usage", [] { return usage(); }},
      {"try_help", [] { return try_help(); }},
      {"missing_operands", [] { return missing_operands("OUTPUT"); }},
      {"view_takes_no_output", [] { return view_takes_no_output("--graph"); }},
      {"dialect_as_operand", [] { return dialect_as_operand("postgresql"); }},
      {"graph_with_sql", [] { return graph_with_sql(); }},
      {"unknown_option", [] { return unknown_option("--recursve", "--recursive"); }},
      {"unknown_dialect", [] { return unknown_dialect("oracle"); }},
      {"output_is_dash", [] { return output_is_dash(); }},
      {"arguments_ignored", [] { return arguments_ignored({"more"}); }},
      {"internal_failure", [] { return internal_failure("std::bad_alloc"); }},
      {"cannot_write_console", [] { return cannot_write_console("No space left on device"); }},
      {"console_closed", [] { return console_closed(); }},
      {"closing_count", [] { return closing_count(2, 3); }},
      {"input_empty", [] { return input_empty(); }},
      {"input_without_tables", [] { return input_without_tables(); }},
      {"input_without_rules", [] { return input_without_rules(); }},
      {"cannot_open_input", [] { return cannot_open_input() + ": No such file or directory"; }},
      {"cannot_read_input", [] { return cannot_read_input() + ": Input/output error"; }},
      {"cannot_create_output", [] { return cannot_create_output() + ": No such file or directory"; }},
      {"output_through_foreign_link", [] { return output_through_foreign_link() + ": Permission denied"; }},
      {"output_is_foreign_file", [] { return output_is_foreign_file() + ": Permission denied"; }},
      {"cannot_make_replacement", [] { return cannot_make_replacement() + ": Permission denied"; }},
      {"cannot_write_output", [] { return cannot_write_output() + ": No space left on device"; }},
      {"cannot_replace_output", [] { return cannot_replace_output() + ": Device or resource busy"; }},
      {"cannot_write_graph", [] { return cannot_write_graph(); }},
      {"cannot_write_script", [] { return cannot_write_script(); }},
      {"in_place_would_lose_lines", [] { return in_place_would_lose_lines(1); }},
      {"in_place_would_change_lines", [] { return in_place_would_change_lines(2, 4); }},
      {"in_place_after_errors", [] { return in_place_after_errors(); }},
      {"not_shown", [] { return not_shown(50, "error", 102, in_table("t")); }},
      {"out_of_memory_loading", [] { return out_of_memory_loading(); }},
      {"header_without_open_paren", [] { return header_without_open_paren(); }},
      {"header_without_close_paren", [] { return header_without_close_paren(); }},
      {"header_text_after_close_paren", [] { return header_text_after_close_paren("junk"); }},
      {"first_column_unnamed", [] { return first_column_unnamed("nocols"); }},
      {"data_line_starts_empty", [] { return data_line_starts_empty(); }},
      {"rule_in_table_section", [] { return rule_in_table_section(); }},
      {"data_line_too_wide", [] { return data_line_too_wide(3, "t", 2); }},
      {"data_line_too_wide_like_header", [] { return data_line_too_wide_like_header(4, "t", 2); }},
      {"data_line_too_wide_with_quote", [] { return data_line_too_wide_with_quote(3, "t", 2); }},
      {"data_line_empty_extras_dropped", [] { return data_line_empty_extras_dropped(4, "t", 2); }},
      {"data_line_like_header", [] { return data_line_like_header("t"); }},
      {"data_line_close_paren", [] { return data_line_close_paren(); }},
      {"cell_with_blank", [] { return cell_with_blank(" bob", "y", "par", true); }},
      {"no_arrow", [] { return rule_skipped(no_arrow()); }},
      {"no_arrow_but_colon_dash", [] { return rule_skipped(no_arrow_but_colon_dash()); }},
      {"no_arrow_in_block", [] { return no_arrow_in_block(2, 4); }},
      {"head_without_open_paren", [] { return rule_skipped(head_without_open_paren("nohead")); }},
      {"head_without_close_paren", [] { return rule_skipped(head_without_close_paren("p(X")); }},
      {"empty_body", [] { return rule_skipped(empty_body()); }},
      {"empty_item", [] { return rule_skipped(empty_item()); }},
      {"item_without_open_paren", [] { return rule_skipped(item_without_open_paren("qX)")); }},
      {"empty_term", [] { return rule_skipped(empty_term("q()")); }},
      {"binding_without_variable", [] { return rule_skipped(binding_without_variable("=5")); }},
      {"binding_with_delimiter", [] { return rule_skipped(binding_with_delimiter("X=5(a,b)c")); }},
      {"head_name_with_blank", [] { return head_name_with_blank("p (X)", "p "); }},
      {"term_with_blank", [] { return term_with_blank(" X", "q( X)"); }},
      {"head_differs_from_key", [] { return head_differs_from_key("p(X)x", "p(X)", false); }},
      {"head_differs_by_blank", [] { return head_differs_by_blank("p(X) ", "p(X)", false); }},
      {"head_names_stored_table", [] { return head_names_stored_table("q"); }},
      {"atom_name_with_blank", [] { return atom_name_with_blank(" q(X)", " q"); }},
      {"term_reads_as_zero", [] { return term_reads_as_zero("0", "q(X,0)"); }},
      {"atom_text_after_close", [] { return atom_text_after_close("q(X,Y)q(Y,X)", "q(Y,X)"); }},
      {"item_ends_with_blank", [] { return item_ends_with_blank("q(X) "); }},
      {"item_ends_with_period", [] { return item_ends_with_period("q(X)."); }},
      {"blank_before_comment", [] { return blank_before_comment("q(X) ", true); }},
      {"item_without_operator", [] { return item_without_operator("junk"); }},
      {"unknown_operator", [] { return unknown_operator("X<=>5", "<=>", "X<=0", ">5"); }},
      {"comparison_column_with_blank", [] { return comparison_column_with_blank("X >1", "X "); }},
      {"comparison_column_missing", [] { return comparison_column_missing("W>1", "W"); }},
      {"comparison_value_not_number", [] { return comparison_value_not_number("X>a", "a", 0, "X>0"); }},
      {"binding_binds_nothing", [] { return binding_binds_nothing("X=Y"); }},
      {"atom_unlike_head", [] { return atom_unlike_head("anc(Z,Y)", "anc", "anc(X,Y)"); }},
      {"atom_reads_own_derivation", [] { return atom_reads_own_derivation("anc(Z,Y)", "anc"); }},
      {"head_term_unbound", [] { return head_term_unbound("Z"); }},
      {"column_kept_by_substring", [] { return column_kept_by_substring("c", "in_c(I)"); }},
      {"head_order_differs", [] { return head_order_differs("s(Y,X)", "Y, X", "X, Y"); }},
      {"plain_repeated_variable", [] { return plain_repeated_variable("X", "e(X,X)"); }},
      {"plain_anonymous_variable", [] { return plain_anonymous_variable("e(X,_)"); }},
      {"plain_double_quoted_term", [] { return plain_double_quoted_term("\"a\""); }},
      {"plain_negated_atom", [] { return plain_negated_atom("!q(X)", "q"); }},
      {"plain_ignores_comparison", [] { return plain_ignores_comparison("X!=Y"); }},
      {"plain_compares_with_zero", [] { return plain_compares_with_zero("X<Y", "Y"); }},
      {"missing_table", [] { return missing_table("qq", "qq(X)", "q"); }},
      {"missing_table_derived_later", [] { return missing_table_derived_later("gp", "gp(X,W)", 2, "gp(X,Z)"); }},
      {"too_many_terms", [] { return too_many_terms("q(X,Y,Z)", 3, "q", 2); }},
      {"fewer_terms", [] { return fewer_terms("q(X)", 1, "q", 2); }},
      {"no_rows_to_take", [] { return no_rows_to_take(); }},
      {"head_names_no_column", [] { return head_names_no_column("d(W)"); }},
      {"unsafe_head_variable", [] { return unsafe_head_variable("Z"); }},
      {"unsafe_compared_variable", [] { return unsafe_compared_variable("Y"); }},
      {"binding_holds_no_cell", [] { return binding_holds_no_cell("Y=\"a)b\""); }},
      {"binding_to_empty_text", [] { return binding_to_empty_text("Y=\"\""); }},
      {"unsafe_negated_variable", [] { return unsafe_negated_variable("Y", "r(X,Y)"); }},
      {"rows_cut_off", [] { return rows_cut_off(2, "p", 1); }},
      {"result_names_stored_table", [] { return result_names_stored_table("q"); }},
      {"merge_width_differs", [] { return merge_width_differs("p(A)<-r(A)", 1, "p", 2); }},
      {"result_width_differs", [] { return result_width_differs(2, "p", 1); }},
      {"result_too_large", [] { return result_too_large(); }},
      {"out_of_memory_in_rule", [] { return out_of_memory_in_rule(); }},
      {"out_of_memory_finishing", [] { return out_of_memory_finishing("p"); }},
      {"out_of_memory_in_fixpoint", [] { return out_of_memory_in_fixpoint({"t"}); }},
      {"fixpoint_too_large",
       [] {
         return fixpoint_too_large({"p", "q"});
       }},
      {"cycle",
       [] {
         return cycle({2}, {"a(X)", "b(X)"});
       }},
      {"negation_cycle", [] { return negation_cycle("!q(X)", {2}); }},
      {"sql_table_too_wide", [] { return sql_table_too_wide("t", 2000, 1599); }},
      {"sql_table_with_nul", [] { return sql_table_with_nul("t"); }},
      {"sql_rule_with_nul", [] { return sql_rule_with_nul(); }},
      {"sql_text_beyond_ascii",
       [] {
         return sql_text_beyond_ascii("caf\xc3\xa9", {"--sql=sqlite", "--sql=postgresql", "--sql=duckdb"});
       }},
      {"sql_text_not_utf8",
       [] {
         return sql_text_not_utf8("x", {"--sql=sqlite", "--sql=postgresql"});
       }},
      {"sql_result_too_wide", [] { return sql_result_too_wide("p(...)<-q(...)", 2000, 1599); }},
      {"sql_row_too_big", [] { return sql_row_too_big("t", 14424, 8160); }},
      {"sql_result_row_too_big", [] { return sql_result_row_too_big("p(...)<-q(...)", 400, 9632, 8160); }},
      {"sql_merge_names_from_rows", [] { return sql_merge_names_from_rows("p(Y)<-u(Y)", "p"); }},
      {"sql_recursion_beyond_script",
       [] {
         return sql_recursion_beyond_script({2, 3}, "they derive more than one table", true);
       }},
      {"sql_recursion_beyond_fixpoint",
       [] {
         return sql_recursion_beyond_fixpoint({2}, "a negated atom reads a table whose first column has no name");
       }},
      {"sql_standard_form", [] { return sql_standard_form("!q(Y)"); }},
  };
  return all;
}

}  // namespace

TEST(DiagnosticsTable, TheTableListsEveryMessageInTheOrderOfTheCode) {
  std::vector<std::string> listed;
  for (const TableRow& row : documented_rows()) listed.push_back(row.name);
  const std::vector<std::string> declared = declared_messages();
  ASSERT_FALSE(declared.empty());
  EXPECT_EQ(listed, declared);
}

TEST(DiagnosticsTable, TheCodeDefinesTheMessagesInTheOrderItDeclaresThem) {
  const std::vector<std::string> declared = declared_messages();
  std::vector<std::string> defined;
  for (std::string& name : table_functions(".cpp")) {
    if (std::find(declared.begin(), declared.end(), name) != declared.end()) defined.push_back(std::move(name));
  }
  EXPECT_EQ(defined, declared);
}

TEST(DiagnosticsTable, EachExampleIsWordedAsTheCodeWordsIt) {
  for (const TableRow& row : documented_rows()) {
    auto example = examples().find(row.name);
    ASSERT_NE(example, examples().end()) << "no example for " << row.name;
    EXPECT_EQ(row.message, example->second()) << row.name;
  }
  for (const std::string& name : declared_messages()) EXPECT_EQ(examples().count(name), 1u) << name;
}
