// The messages of evaluation: a rule that cannot be planned or evaluated as
// written, and what memory stopped. Each returns one whole
// sentence; the Diagnostics class adds the place and the kind.
// docs/diagnostics.md lists them with an example each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace message {

// Evaluating a rule.
// `nearest`, when not empty, is the existing table name it probably meant.
// `nearest`, when not empty, is the existing table name it probably meant.
std::string missing_table(const std::string& table, const std::string& atom, const std::string& nearest);
std::string missing_table_derived_later(const std::string& table, const std::string& atom, int line,
                                        const std::string& head);
std::string too_many_terms(const std::string& atom, int64_t terms, const std::string& table, int64_t columns);
std::string fewer_terms(const std::string& atom, int64_t terms, const std::string& table, int64_t columns);
std::string no_rows_to_take();
std::string head_names_no_column(const std::string& head);
std::string unsafe_head_variable(const std::string& variable);
std::string unsafe_compared_variable(const std::string& variable);
// A binding of the standard reading to a constant that holds ')'.
std::string binding_holds_no_cell(const std::string& item);
// A binding of the standard reading to the empty text.
std::string binding_to_empty_text(const std::string& item);
std::string unsafe_negated_variable(const std::string& variable, const std::string& atom);
std::string rows_cut_off(int64_t row, const std::string& table, int64_t rows_after);
std::string result_names_stored_table(const std::string& table);
std::string merge_width_differs(const std::string& rule, int64_t got, const std::string& table, int64_t have);
std::string result_width_differs(int64_t got, const std::string& table, int64_t have);
std::string result_too_large();
std::string out_of_memory_in_rule();
std::string out_of_memory_finishing(const std::string& table);
// `tables` are the tables of the recursive component.
std::string out_of_memory_in_fixpoint(const std::vector<std::string>& tables);
std::string fixpoint_too_large(const std::vector<std::string>& tables);

}  // namespace message
