#include "diagnostics/rule_messages.h"

#include "diagnostics/message_text.h"
#include "text/scanning.h"

namespace message {

namespace {

// "begins with a blank" or "ends in a blank", whichever end holds one.
std::string blank_end(std::string_view text) {
  return !text.empty() && (text.front() == ' ' || text.front() == '\t') ? "begins with a blank" : "ends in a blank";
}

std::string never_evaluated_or_with(std::string_view key, bool key_is_node) {
  return key_is_node ? "it is evaluated with the rules for " + quoted(key)
                     : "nothing is written " + quoted(key) + ", so it is never evaluated";
}

// The text of an atom before its first "(".
std::string_view atom_name_of(std::string_view atom) { return atom.substr(0, atom.find('(')); }

// The end of an error about a part of a rule line that the run ignores.
const char kEvaluatedWithout[] = "; the rule is evaluated without it";

}  // namespace

std::string in_rule_section() { return "in the rule section"; }

std::string rule_skipped(std::string_view problem) { return std::string(problem) + skipped("line"); }

std::string no_arrow() { return "rule line has no '<-'"; }

std::string no_arrow_but_colon_dash() { return "rule line has no '<-': write '<-' for ':-'"; }

std::string no_arrow_in_block(int first, int last) {
  return "the rule lines " + std::to_string(first) + " to " + std::to_string(last) +
         " have no '<-'; they are skipped: is an empty line missing between the rules and the tables?";
}

std::string head_without_open_paren(std::string_view head) { return "rule head " + quoted(head) + " has no '('"; }

std::string head_without_close_paren(std::string_view head) { return "rule head " + quoted(head) + " has no ')'"; }

std::string empty_body() { return "rule has an empty body"; }

std::string empty_item() { return "empty body item (a doubled, leading or trailing ',')"; }

std::string item_without_open_paren(std::string_view item) {
  return "body item " + quoted(item) + " ends in ')' but has no '('";
}

std::string empty_term(std::string_view atom) { return "empty term in body atom " + quoted(atom); }

std::string binding_without_variable(std::string_view item) {
  return "binding " + quoted(item) + " has no variable before its '='";
}

std::string binding_with_delimiter(std::string_view item) {
  return "binding " + quoted(item) + " holds ',' or ')', which no column name or cell can hold";
}

std::string head_name_with_blank(std::string_view head, std::string_view table) {
  return "the head " + quoted(head) + " derives the table " + quoted(table) + ", whose name " + blank_end(table) +
         " (" + kBlanksArePartOfNames + ")";
}

std::string term_with_blank(std::string_view term, std::string_view atom) {
  const std::string what = without_blanks(term).empty()
                               ? " is only blanks"
                               : " " + blank_end(term) + ", so it is not " + quoted(without_blanks(term));
  return "term " + quoted(term) + " of " + quoted(atom) + what + " (" + kBlanksArePartOfNames + ")";
}

std::string head_differs_from_key(std::string_view head, std::string_view key, bool key_is_node) {
  return "text between the head's ')' and '<-' makes the head " + quoted(head) + " differ from its key " + quoted(key) +
         ": " + never_evaluated_or_with(key, key_is_node);
}

std::string head_differs_by_blank(std::string_view head, std::string_view key, bool key_is_node) {
  return "the blank between the head's ')' and '<-' is part of the head " + quoted(head) +
         ", which therefore differs from its key " + quoted(key) + ": " + never_evaluated_or_with(key, key_is_node) +
         "; write ')<-' without a blank";
}

std::string head_names_stored_table(std::string_view table) {
  return "rule derives the stored table " + quoted(table) + ", which rules never change: it is not evaluated";
}

std::string atom_name_with_blank(std::string_view atom, std::string_view table) {
  return "body atom " + quoted(atom) + " reads the table " + quoted(table) + ", whose name " + blank_end(table) + " (" +
         kBlanksArePartOfNames + ")";
}

std::string term_reads_as_zero(std::string_view term, std::string_view atom) {
  return "term " + quoted(term) + " of " + quoted(atom) +
         " reads as 0, which is no constant: it is a variable of that name, which any cell matches";
}

std::string atom_text_after_close(std::string_view atom, std::string_view ignored) {
  return "body atom " + quoted(atom) + " ends at its first ')', so the text " + quoted(ignored) +
         " after it is ignored (is a ',' missing?)" + kEvaluatedWithout;
}

std::string item_ends_with_blank(std::string_view item) {
  return "body item " + quoted(item) + " ends in a blank, so it is no table atom (" + kBlanksArePartOfNames +
         "); it has no effect" + kEvaluatedWithout;
}

std::string item_ends_with_period(std::string_view item) {
  return "body item " + quoted(item) + " ends in '.', so it is no table atom and has no effect" + kEvaluatedWithout +
         ": drop the '.'";
}

std::string blank_before_comment(std::string_view item, bool spoils_atom) {
  return "'#' ends the body, but the blank before it is part of the last item " + quoted(item) +
         (spoils_atom ? ", which therefore is no table atom and has no effect" + std::string(kEvaluatedWithout)
                      : std::string()) +
         "; write '#' right after the item";
}

std::string item_without_operator(std::string_view item) {
  return "body item " + quoted(item) + " is no table atom and has no operator; it has no effect" + kEvaluatedWithout;
}

std::string unknown_operator(std::string_view item, std::string_view op, std::string_view applied,
                             std::string_view value) {
  const std::string text = "comparison " + quoted(item) + " uses " + quoted(op) +
                           ", which is no operator (the operators are '>', '>=', '<', '<=' and '=')";
  if (applied.empty()) return text + "; it has no effect" + kEvaluatedWithout;
  return text + "; the run applies " + quoted(applied) + ", since the right side " + quoted(value) +
         " does not begin with a number and reads as 0";
}

std::string comparison_column_with_blank(std::string_view item, std::string_view column) {
  return "comparison " + quoted(item) + " tests the column " + quoted(column) + ", blank included (" +
         kBlanksArePartOfNames + "), which the rule does not have; it has no effect" + kEvaluatedWithout;
}

std::string comparison_column_missing(std::string_view item, std::string_view column) {
  return "comparison " + quoted(item) + " tests the column " + quoted(column) +
         ", which no table atom or earlier binding of the rule has; it has no effect" + kEvaluatedWithout;
}

std::string comparison_value_not_number(std::string_view item, std::string_view value, int64_t reads_as,
                                        std::string_view applied) {
  return "comparison " + quoted(item) + " compares with " + quoted(value) + ", which is no number and reads as " +
         std::to_string(reads_as) + ", so the run applies " + quoted(applied) +
         " (the right side is always read as a number)";
}

std::string binding_binds_nothing(std::string_view item) {
  return quoted(item) + " binds nothing: its right side does not read as a nonzero integer" + kEvaluatedWithout;
}

std::string atom_unlike_head(std::string_view atom, std::string_view table, std::string_view head) {
  return "body atom " + quoted(atom) +
         " is written like no rule head, so it is not evaluated after the rules "
         "that derive " +
         quoted(table) + "; did you mean " + quoted(head) + "?";
}

std::string atom_reads_own_derivation(std::string_view atom, std::string_view table) {
  return "body atom " + quoted(atom) + " reads " + quoted(table) +
         ", which its own rule derives or a rule that depends on it; the rules are not recursive, so it reads only "
         "the rows derived so far; --recursive computes the closure";
}

std::string head_term_unbound(std::string_view term) {
  return "head term " + quoted(term) + " is bound by no body column, so the result has no column " + quoted(term);
}

std::string column_kept_by_substring(std::string_view column, std::string_view head) {
  return "column " + quoted(column) + " stays in the result only because the head text " + quoted(head) + " contains " +
         quoted(column) + "; it is none of the head's variables";
}

std::string head_order_differs(std::string_view head, std::string_view head_order, std::string_view result_order) {
  std::string text = "the result of " + quoted(head) + " has its columns in the body's order ";
  text.append(result_order).append(", not in the head's order ").append(head_order);
  return text;
}

std::string plain_repeated_variable(std::string_view variable, std::string_view atom) {
  return "variable " + quoted(variable) + " stands twice in " + quoted(atom) +
         ": a plain run keeps both columns and does not compare them; under --recursive the atom keeps the rows "
         "whose two cells are equal";
}

std::string plain_anonymous_variable(std::string_view atom) {
  return "'_' in " + quoted(atom) +
         " is a variable named '_' in a plain run, joined with every other '_' of the rule; under --recursive "
         "each '_' is anonymous and joins nothing";
}

std::string plain_double_quoted_term(std::string_view term) {
  return "term " + quoted(term) + " is a variable of that name in a plain run, quotes included; under --recursive " +
         "it is the constant " + quoted(term.substr(1, term.size() - 2));
}

std::string plain_negated_atom(std::string_view atom, std::string_view table) {
  return "body atom " + quoted(atom) + " reads a table named " + quoted(atom_name_of(atom)) +
         " in a plain run; under --recursive it is a negation: the rows for which " + quoted(table) +
         " holds no matching row";
}

std::string plain_ignores_comparison(std::string_view item) {
  return "comparison " + quoted(item) +
         " has no effect in a plain run, where '=' binds only to a nonzero integer and '!=' is no operator; "
         "under --recursive it compares its two sides" +
         kEvaluatedWithout;
}

std::string plain_compares_with_zero(std::string_view item, std::string_view right) {
  return "comparison " + quoted(item) + " compares with 0 in a plain run, which reads its right side " + quoted(right) +
         " as a number; under --recursive it compares with that term's value (as integers when both cells are "
         "integers, else by their bytes)";
}

std::string cycle(const std::vector<int>& others, const std::vector<std::string_view>& atoms) {
  const std::string with = others.empty()
                               ? "itself"
                               : std::string(others.size() == 1 ? "the rule on line " : "the rules on lines ") +
                                     first_of(others, [](int line) { return std::to_string(line); });
  return "the rule depends on " + with + " in a cycle, which is never evaluated, nor any rule that reads its atoms " +
         first_of(atoms, [](std::string_view atom) { return quoted(atom); });
}

std::string negation_cycle(std::string_view atom, const std::vector<int>& others) {
  const std::string with = others.empty()
                               ? "itself"
                               : std::string(others.size() == 1 ? "the rule on line " : "the rules on lines ") +
                                     first_of(others, [](int line) { return std::to_string(line); });
  return "the negated atom " + quoted(atom) + " reads a table that depends on this rule: the rule depends on " + with +
         " through a negation, which no order of strata can evaluate; the cycle is not evaluated, nor any rule that "
         "reads its tables";
}

}  // namespace message
