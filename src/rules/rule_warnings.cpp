#include "rules/rule_warnings.h"

#include <algorithm>
#include <unordered_set>

#include "diagnostics/diagnostics.h"
#include "diagnostics/rule_messages.h"
#include "text/scanning.h"
#include "text/substring_index.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The column of a blank at either end of `text`, which starts at `column`,
// or 0 when neither end is blank.
int blank_column(std::string_view text, int column) {
  if (text.empty()) return 0;
  if (is_blank(text.front())) return column;
  if (!is_blank(text.back())) return 0;
  const size_t last = text.find_last_not_of(" \t");
  return column + static_cast<int>(last == std::string::npos ? 0 : last + 1);
}

void report_blank_terms(std::string_view atom, int column, std::vector<Finding>& findings) {
  for (const PieceView& term : atom_term_views(atom, column)) {
    if (const int at = blank_column(term.text, term.column)) {
      findings.push_back({at, message::term_with_blank(term.text, atom)});
    }
  }
}

// Whether `value` is written as a number: blanks, an optional sign and
// digits, then at most blanks.
bool is_number(const std::string& value) {
  size_t pos = value.find_first_not_of(" \t");
  if (pos != std::string::npos && (value[pos] == '+' || value[pos] == '-')) ++pos;
  const size_t digits_end = value.find_first_not_of("0123456789", pos);
  if (pos >= value.size() || digits_end == pos) return false;
  return digits_end == std::string::npos || value.find_first_not_of(" \t", digits_end) == std::string::npos;
}

bool is_operator_char(char c) { return c == '<' || c == '>' || c == '=' || c == '!'; }

// The run of operator characters around the operator that was read, which
// is longer than it when the item was meant with another operator ("!=",
// "=<", "==").
std::string operator_run(std::string_view item, const Comparison& comparison, size_t& start) {
  start = comparison.column.size();
  size_t end = item.size() - comparison.value.size();
  while (start > 0 && is_operator_char(item[start - 1])) --start;
  while (end < item.size() && is_operator_char(item[end])) ++end;
  return std::string(item.substr(start, end - start));
}

// The comparison a test item is applied as: its text up to the operator,
// then the number that its right side reads as ("X<=>5" applies "X<=0").
std::string applied_test(std::string_view item, const Comparison& test) {
  std::string applied(item.substr(0, item.size() - test.value.size()));
  return applied.append(std::to_string(test.number));
}

class RuleChecker {
 public:
  RuleChecker(const RuleLine& rule, const TableExists& table_exists, HeadProjection projection)
      : rule(rule), table_exists(table_exists), projection(projection) {}

  std::vector<Finding> run();

 private:
  // The rule's variables and its atoms' columns, which the comparisons and
  // bindings read.
  void collect_names();
  void check_head();
  void check_atom(std::string_view atom, int column);
  void check_other_item(size_t k);
  void check_standard_terms(std::string_view atom, int column);
  void add_equal_variables(std::string_view item);
  bool check_term_comparison(std::string_view item, int column);
  // Whether the right side of a comparison is a term that --recursive
  // compares with: quoted, or a variable of the rule.
  bool names_a_term(const std::string& value) const {
    return !value.empty() && (value[0] == '\'' || is_double_quoted(value) || columns.count(value) != 0);
  }
  void check_comparison(std::string_view item, int column);
  void check_test(std::string_view item, int column, const Comparison& test);
  void check_binding(std::string_view item, int column, const Comparison& binding);
  void check_result();
  std::vector<std::string_view> check_head_variables(const std::unordered_set<std::string_view>& joined_names,
                                                     std::unordered_set<std::string_view>& variables);

  const RuleLine& rule;
  const TableExists& table_exists;
  const HeadProjection projection;
  // The standard reading of --recursive, which projects on the head's
  // variables.
  const bool standard = projection == HeadProjection::by_head_variables;
  // Atom variables and bindings so far, and the rule's variables in the
  // standard reading (see standard_variables): views of the rule's text.
  std::unordered_set<std::string_view> columns;
  std::unordered_set<std::string_view> standard_names;
  std::vector<Finding> findings;
  // Items with no operator found so far, and where the last one kept went.
  int64_t without_operator = 0;
  size_t last_without_operator = 0;
};

std::vector<Finding> RuleChecker::run() {
  check_head();
  // Only comparisons and bindings read the rule's names: a wide rule of
  // atoms alone holds no set of them.
  const RuleItems items = rule.items();
  if (!std::all_of(items.begin(), items.end(), is_table_atom)) collect_names();
  for (size_t k = 0; k < items.size(); ++k) {
    if (is_table_atom(items[k])) {
      check_atom(items[k], rule.item_column(k));
    } else {
      check_other_item(k);
    }
  }
  if (projection == HeadProjection::by_head_text) check_result();
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.column < b.column; });
  return std::move(findings);
}

void RuleChecker::collect_names() {
  standard_names = standard_variables(rule);
  for (const std::string_view item : rule.items()) {
    if (is_table_atom(item)) {
      for_each_term(item, [this](std::string_view term, size_t) {
        if (!is_constant(term)) columns.insert(term);
      });
    } else if (standard) {
      add_equal_variables(item);
    }
  }
}

void RuleChecker::check_head() {
  if (const int at = blank_column(rule.table_name(), 1)) {
    findings.push_back({at, message::head_name_with_blank(rule.head(), rule.table_name())});
  }
  report_blank_terms(rule.head(), 1, findings);
  if (standard) return;
  for (const PieceView& term : atom_term_views(rule.head(), 1)) {
    if (is_double_quoted(term.text)) findings.push_back({term.column, message::plain_double_quoted_term(term.text)});
  }
}

// The terms of an atom that a plain run reads otherwise than --recursive:
// "_", a double-quoted text, and a variable that stands twice.
void RuleChecker::check_standard_terms(std::string_view atom, int column) {
  if (atom[0] == '!') findings.push_back({column, message::plain_negated_atom(atom, atom_name(atom).substr(1))});
  std::unordered_set<std::string_view> variables;
  for (const PieceView& term : atom_term_views(atom, column)) {
    if (term.text == "_") {
      findings.push_back({term.column, message::plain_anonymous_variable(atom)});
    } else if (is_double_quoted(term.text)) {
      findings.push_back({term.column, message::plain_double_quoted_term(term.text)});
    } else if (!is_constant(term.text) && !variables.insert(term.text).second) {
      findings.push_back({term.column, message::plain_repeated_variable(term.text, atom)});
    }
  }
}

// A term written as a number that reads as 0 ("0", "-0", "00"): no
// constant, since only a nonzero integer is one.
bool reads_as_zero(std::string_view term) {
  const size_t digit = !term.empty() && (term[0] == '+' || term[0] == '-') ? 1 : 0;
  return digit < term.size() && term[digit] >= '0' && term[digit] <= '9' && !is_constant(term);
}

void RuleChecker::check_atom(std::string_view atom, int column) {
  const std::string name(atom_name(atom));
  const int at = blank_column(name, column);
  if (at && !table_exists(name)) findings.push_back({at, message::atom_name_with_blank(atom, name)});
  report_blank_terms(atom, column, findings);
  if (!standard) check_standard_terms(atom, column);
  for (const PieceView& term : atom_term_views(atom, column)) {
    if (reads_as_zero(term.text)) findings.push_back({term.column, message::term_reads_as_zero(term.text, atom)});
  }
  // The terms end at the first ')' after the '(': what follows it is read
  // by no one.
  const size_t close = atom.find(')', atom.find('('));
  if (close + 1 < atom.size()) {
    findings.push_back(
        {column + static_cast<int>(close) + 1, message::atom_text_after_close(atom, atom.substr(close + 1)), true});
  }
}

// A comparison or binding; blanks at its end may make it so when an atom was
// meant.
void RuleChecker::check_other_item(size_t k) {
  const std::string_view item = rule.items()[k];
  const int column = rule.item_column(k);
  const bool before_hash = k + 1 == rule.items().size() && rule.hash_column != 0 && is_blank(item.back());
  const size_t last = item.find_last_not_of(" \t");
  const bool spoils_atom = last != std::string::npos && item[last] == ')';
  const int first_trailing_blank = column + static_cast<int>(last == std::string::npos ? 0 : last + 1);
  if (before_hash) {
    findings.push_back({first_trailing_blank, message::blank_before_comment(item, spoils_atom), spoils_atom});
    if (spoils_atom || last == std::string::npos) return;
  } else if (spoils_atom) {
    findings.push_back({first_trailing_blank, message::item_ends_with_blank(item), true});
    return;
  }
  if (last != std::string::npos && last > 0 && item[last] == '.' && item[last - 1] == ')') {
    findings.push_back({column + static_cast<int>(last), message::item_ends_with_period(item), true});
    return;
  }
  check_comparison(before_hash ? item.substr(0, last + 1) : item, column);
}

// In the standard reading, an equality of two variables gives the one that
// has no value the other's: both are columns of the rule, for its tests.
void RuleChecker::add_equal_variables(std::string_view item) {
  const Comparison equality = read_standard_comparison(item);
  if (equality.op != Operator::equal || !is_term_comparison(equality, standard_names)) return;
  for (const std::string_view side : {compared_column(item, equality), compared_value(item, equality)}) {
    if (read_compared_term(side).is_variable()) columns.insert(side);
  }
}

// A comparison that only --recursive reads as a comparison of two terms: a
// "!=", or a right side that is quoted or a variable of the rule. Under
// --recursive, planning reports what is wrong with it; a plain run says
// what it does with it instead. Returns whether nothing else is to be said.
bool RuleChecker::check_term_comparison(std::string_view item, int column) {
  const Comparison test = read_standard_comparison(item);
  if (!is_term_comparison(test, standard_names)) return false;
  if (standard) return true;
  if (test.op == Operator::not_equal || (names_a_term(test.value) && test.op == Operator::equal)) {
    // A "!=" is told at the operator, which a plain run lacks.
    const int at = test.op == Operator::not_equal ? column + static_cast<int>(test.column.size()) : column;
    findings.push_back({at, message::plain_ignores_comparison(item), true});
    return true;
  }
  return false;
}

void RuleChecker::check_comparison(std::string_view item, int column) {
  if (check_term_comparison(item, column)) return;
  const Comparison comparison = standard ? read_standard_comparison(item) : read_comparison(item);
  if (comparison.op == Operator::none) {
    // A body of a million such items would otherwise keep a million messages.
    if (without_operator++ < Diagnostics::kShownPerKind) {
      last_without_operator = findings.size();
      findings.push_back({column, message::item_without_operator(item), true});
    } else {
      ++findings[last_without_operator].repeats;
    }
    return;
  }
  // Operator characters next to the operator read are a mistyped operator,
  // unless they belong to a column the rule has.
  size_t run_start = 0;
  const std::string run = operator_run(item, comparison, run_start);
  const bool value_starts_with_operator = !comparison.value.empty() && is_operator_char(comparison.value[0]);
  if (run.size() != item.size() - comparison.column.size() - comparison.value.size() &&
      (value_starts_with_operator || !columns.count(comparison.column))) {
    // A test of a column the rule has still filters, by what its right side
    // reads as; anything else has no effect.
    const bool applied =
        value_starts_with_operator && comparison.op != Operator::equal && columns.count(comparison.column);
    findings.push_back(
        {column + static_cast<int>(run_start),
         message::unknown_operator(item, run, applied ? applied_test(item, comparison) : "", comparison.value), true});
    return;
  }
  if (comparison.op == Operator::equal) {
    check_binding(item, column, comparison);
  } else {
    check_test(item, column, comparison);
  }
}

// A comparison that filters needs a column of the rule and a number.
void RuleChecker::check_test(std::string_view item, int column, const Comparison& test) {
  if (!columns.count(test.column)) {
    const int blank = blank_column(test.column, column);
    findings.push_back({blank ? blank : column,
                        blank ? message::comparison_column_with_blank(item, test.column)
                              : message::comparison_column_missing(item, test.column),
                        true});
  }
  const int value_column = column + static_cast<int>(item.size() - test.value.size());
  if (!standard && names_a_term(test.value)) {
    findings.push_back({value_column, message::plain_compares_with_zero(item, test.value)});
  } else if (!is_number(test.value)) {
    findings.push_back(
        {value_column, message::comparison_value_not_number(item, test.value, test.number, applied_test(item, test))});
  }
}

void RuleChecker::check_binding(std::string_view item, int column, const Comparison& binding) {
  if (binding.number == 0) {
    findings.push_back({column, message::binding_binds_nothing(item), true});
    return;
  }
  if (const int at = blank_column(binding.column, column)) {
    findings.push_back({at, message::term_with_blank(binding.column, item)});
  }
  const int value_column = column + static_cast<int>(item.size() - binding.value.size());
  if (const int at = blank_column(binding.value, value_column)) {
    findings.push_back({at, message::term_with_blank(binding.value, item)});
  }
  columns.insert(compared_column(item, binding));
}

// The columns of the joined body, in order. The working tables are an atom's
// variables, one per atom that has any, then one column per binding: joined
// left to right, a table adds the columns whose names no earlier table has.
// Each column is a view of the rule's text with the column of the line where
// it comes from; a binding's table is read in place, not kept, as a body may
// hold a great many.
std::vector<PieceView> joined_columns(const RuleLine& rule) {
  std::vector<PieceView> joined;
  std::unordered_set<std::string_view> names;
  for (size_t k = 0; k < rule.items().size(); ++k) {
    if (!is_table_atom(rule.items()[k])) continue;
    const std::vector<PieceView> terms = atom_term_views(rule.items()[k], rule.item_column(k));
    for (const PieceView& term : terms) {
      if (!is_constant(term.text) && !names.count(term.text)) joined.push_back(term);
    }
    for (const PieceView& term : terms) {
      if (!is_constant(term.text)) names.insert(term.text);
    }
  }
  for (size_t k = 0; k < rule.items().size(); ++k) {
    if (is_table_atom(rule.items()[k])) continue;
    const Comparison binding = read_comparison(rule.items()[k]);
    if (binding.op != Operator::equal || binding.number == 0) continue;
    // The binding's column is the item's text before its operator.
    const PieceView column{std::string_view(rule.items()[k]).substr(0, binding.column.size()), rule.item_column(k)};
    if (names.insert(column.text).second) joined.push_back(column);
  }
  return joined;
}

std::string listed(const std::vector<std::string_view>& names) {
  std::string list;
  for (const std::string_view name : names) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

// Names in order, each once.
std::vector<std::string_view> first_occurrences(const std::vector<std::string_view>& names) {
  std::vector<std::string_view> once;
  std::unordered_set<std::string_view> seen;
  for (const std::string_view name : names) {
    if (seen.insert(name).second) once.push_back(name);
  }
  return once;
}

// What the head keeps: its variables that no column binds, columns kept by
// the substring test alone, and an order of the variables that the result
// does not follow. A head that keeps nothing is an error of the evaluation.
// Every name is a view of the rule's text, which a wide rule holds once.
void RuleChecker::check_result() {
  const std::vector<PieceView> joined = joined_columns(rule);
  std::vector<std::string_view> names;
  names.reserve(joined.size());
  for (const PieceView& column : joined) names.push_back(column.text);
  const std::vector<bool> in_head = occurrences_of(rule.head(), names);
  if (std::find(in_head.begin(), in_head.end(), true) == in_head.end()) return;
  const std::unordered_set<std::string_view> joined_names(names.begin(), names.end());
  std::unordered_set<std::string_view> variables;
  const std::vector<std::string_view> head_order = check_head_variables(joined_names, variables);
  std::vector<std::string_view> kept_names, result_order;
  std::unordered_set<std::string_view> reported;
  for (size_t k = 0; k < joined.size(); ++k) {
    if (!in_head[k]) continue;
    const std::string_view name = joined[k].text;
    kept_names.push_back(name);
    if (variables.count(name)) {
      result_order.push_back(name);
    } else if (reported.insert(name).second) {
      findings.push_back({joined[k].column, message::column_kept_by_substring(std::string(name), rule.head())});
    }
  }
  if (first_occurrences(result_order) != head_order) {
    findings.push_back({0, message::head_order_differs(rule.head(), listed(head_order), listed(kept_names))});
  }
}

// Collects the head's variables, reports those that no column binds, and
// returns the bound ones in head order, each once. A head term with blanks at
// its ends is told of by itself; here it stands for the variable it was meant
// to be.
std::vector<std::string_view> RuleChecker::check_head_variables(
    const std::unordered_set<std::string_view>& joined_names, std::unordered_set<std::string_view>& variables) {
  std::vector<std::string_view> head_order;
  for (const PieceView& term : atom_term_views(rule.head(), 1)) {
    const std::string_view variable = without_blanks(term.text);
    // A double-quoted term is told of by itself.
    if (variable.empty() || is_double_quoted(variable) || !variables.insert(variable).second) continue;
    if (joined_names.count(variable)) {
      head_order.push_back(variable);
    } else {
      findings.push_back({term.column, message::head_term_unbound(std::string(variable))});
    }
  }
  return head_order;
}

}  // namespace

std::vector<Finding> rule_findings(const RuleLine& rule, const TableExists& table_exists, HeadProjection projection) {
  return RuleChecker(rule, table_exists, projection).run();
}
