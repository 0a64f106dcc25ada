// The messages of the rules' front end: rule lines that are skipped, rule
// lines that run but perhaps not as meant, and cycles. Each returns one whole
// sentence; the Diagnostics class adds the place and the kind.
// docs/diagnostics.md lists them with an example each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace message {

// Rule lines that are skipped; `in_rule_section` is the scope of the rule
// section's diagnostics.
std::string in_rule_section();
std::string rule_skipped(std::string_view problem);
std::string no_arrow();
std::string no_arrow_but_colon_dash();
std::string no_arrow_in_block(int first, int last);
std::string head_without_open_paren(std::string_view head);
std::string head_without_close_paren(std::string_view head);
std::string empty_body();
std::string empty_item();
std::string item_without_open_paren(std::string_view item);
std::string empty_term(std::string_view atom);
std::string binding_without_variable(std::string_view item);
std::string binding_with_delimiter(std::string_view item);

// Rule lines that run, but perhaps not as meant: the head, the body items
// from left to right, then what the result keeps. Those that name a part of
// the line that the run ignores are errors and end in "; the rule is
// evaluated without it" (the others are warnings). A comparison that the run
// reads otherwise than written names what it applies (`applied`, "X<=0").
std::string head_name_with_blank(std::string_view head, std::string_view table);
std::string term_with_blank(std::string_view term, std::string_view atom);
std::string head_differs_from_key(std::string_view head, std::string_view key, bool key_is_node);
std::string head_differs_by_blank(std::string_view head, std::string_view key, bool key_is_node);
std::string head_names_stored_table(std::string_view table);
std::string atom_name_with_blank(std::string_view atom, std::string_view table);
std::string term_reads_as_zero(std::string_view term, std::string_view atom);
std::string atom_text_after_close(std::string_view atom, std::string_view ignored);
std::string item_ends_with_blank(std::string_view item);
std::string item_ends_with_period(std::string_view item);
std::string blank_before_comment(std::string_view item, bool spoils_atom);
std::string item_without_operator(std::string_view item);
// `applied` is empty when the comparison has no effect at all.
std::string unknown_operator(std::string_view item, std::string_view op, std::string_view applied,
                             std::string_view value);
std::string comparison_column_with_blank(std::string_view item, std::string_view column);
std::string comparison_column_missing(std::string_view item, std::string_view column);
std::string comparison_value_not_number(std::string_view item, std::string_view value, int64_t reads_as,
                                        std::string_view applied);
std::string binding_binds_nothing(std::string_view item);
std::string atom_unlike_head(std::string_view atom, std::string_view table, std::string_view head);
std::string atom_reads_own_derivation(std::string_view atom, std::string_view table);
std::string head_term_unbound(std::string_view term);
std::string column_kept_by_substring(std::string_view column, std::string_view head);
std::string head_order_differs(std::string_view head, std::string_view head_order, std::string_view result_order);

// What a plain run reads otherwise than --recursive, which gives the
// standard meaning of Datalog: each says what the plain run does.
std::string plain_repeated_variable(std::string_view variable, std::string_view atom);
std::string plain_anonymous_variable(std::string_view atom);
std::string plain_double_quoted_term(std::string_view term);
std::string plain_negated_atom(std::string_view atom, std::string_view table);
std::string plain_ignores_comparison(std::string_view item);
std::string plain_compares_with_zero(std::string_view item, std::string_view right);

// Rules that depend on themselves.
// `others` are the lines of the cycle's other rules, `atoms` its atoms.
std::string cycle(const std::vector<int>& others, const std::vector<std::string_view>& atoms);
// `atom` is the negated atom that closes the cycle, `others` the lines of the
// cycle's other rules.
std::string negation_cycle(std::string_view atom, const std::vector<int>& others);

}  // namespace message
