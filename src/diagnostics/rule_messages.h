// The messages of the rules' front end: rule lines that are skipped, rule
// lines that run but perhaps not as meant, and cycles. Each returns one whole
// sentence; the Diagnostics class adds the place and the kind.
// docs/diagnostics.md lists them with an example each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace message {

// Rule lines that are skipped; `in_rule_section` is the scope of the rule
// section's diagnostics.
std::string in_rule_section();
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
// evaluated without it" (the others are warnings). A comparison that the run
// reads otherwise than written names what it applies (`applied`, "X<=0").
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
// `applied` is empty when the comparison has no effect at all.
std::string unknown_operator(const std::string& item, const std::string& op, const std::string& applied,
                             const std::string& value);
std::string comparison_column_with_blank(const std::string& item, const std::string& column);
std::string comparison_column_missing(const std::string& item, const std::string& column);
std::string comparison_value_not_number(const std::string& item, const std::string& value, int64_t reads_as,
                                        const std::string& applied);
std::string binding_binds_nothing(const std::string& item);
std::string atom_unlike_head(const std::string& atom, const std::string& table, const std::string& head);
std::string atom_reads_own_derivation(const std::string& atom, const std::string& table);
std::string head_term_unbound(const std::string& term);
std::string column_kept_by_substring(const std::string& column, const std::string& head);
std::string head_order_differs(const std::string& head, const std::string& head_order, const std::string& result_order);

// What a plain run reads otherwise than --recursive, which gives the
// standard meaning of Datalog: each says what the plain run does.
std::string plain_repeated_variable(const std::string& variable, const std::string& atom);
std::string plain_anonymous_variable(const std::string& atom);
std::string plain_double_quoted_term(const std::string& term);
std::string plain_negated_atom(const std::string& atom, const std::string& table);
std::string plain_ignores_comparison(const std::string& item);
std::string plain_compares_with_zero(const std::string& item, const std::string& right);

// Rules that depend on themselves.
// `others` are the lines of the cycle's other rules, `atoms` its atoms.
std::string cycle(const std::vector<int>& others, const std::vector<std::string>& atoms);
// `atom` is the negated atom that closes the cycle, `others` the lines of the
// cycle's other rules.
std::string negation_cycle(const std::string& atom, const std::vector<int>& others);

}  // namespace message
