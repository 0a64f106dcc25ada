#include "rules/rule_plan.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "diagnostics/evaluation_messages.h"
#include "text/console_texts.h"
#include "text/scanning.h"
#include "text/substring_index.h"

std::vector<std::string> AtomPlan::column_names() const {
  std::vector<std::string> names;
  for (int32_t column : wcols) names.push_back(unnamed ? std::string() : terms[static_cast<size_t>(column)]);
  return names;
}

void AtomPlan::read_from(const Table* table) {
  source = table;
  unnamed = !terms.empty() && source->get_matrix().get(0, 0).empty() && is_constant(terms[0]);
}

bool RulePlan::keeps(const std::string& column) const {
  const auto found = kept_by_head.find(column);
  if (found != kept_by_head.end()) return found->second;
  if (projection == HeadProjection::by_head_variables) {
    return std::find(head_variables.begin(), head_variables.end(), column) != head_variables.end();
  }
  return contains(rule->head, column);
}

std::vector<int32_t> RulePlan::result_columns(const std::vector<std::string>& names) const {
  std::vector<int32_t> columns;
  if (projection == HeadProjection::by_head_text) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (keeps(names[i])) columns.push_back(static_cast<int32_t>(i));
    }
    return columns;
  }
  // Each variable takes the first column of its name, found by name: a wide
  // head over a wide table costs their widths, not their product.
  std::unordered_map<std::string_view, int32_t> first_of;
  for (size_t i = names.size(); i-- > 0;) first_of[names[i]] = static_cast<int32_t>(i);
  for (const std::string& variable : head_variables) {
    const auto found = first_of.find(variable);
    if (found != first_of.end()) columns.push_back(found->second);
  }
  return columns;
}

bool atom_fits(const RuleLine& rule, const Piece& atom, size_t terms, const Table& source, Diagnostics& diagnostics) {
  const std::string table_name = atom_name(atom.text);
  const auto count = static_cast<int64_t>(terms);
  const int32_t width = source.get_matrix().get_y();
  if (count > width) {
    diagnostics.error(rule.line, atom.column, message::too_many_terms(atom.text, count, table_name, width));
    return false;
  }
  if (count < width)
    diagnostics.warning(rule.line, atom.column, message::fewer_terms(atom.text, count, table_name, width));
  return true;
}

namespace {

// What planning one rule needs besides the database.
struct Planning {
  const RuleLine& rule;
  Diagnostics& diagnostics;
  const PlanOptions& options;
  PlanFailure& failure;

  // Reports why the rule cannot be evaluated, and keeps the reason.
  void fail(int column, const std::string& message, PlanFailure::Reason reason, const std::string& table = {}) const {
    diagnostics.error(rule.line, column, message);
    failure = {reason, table};
  }
};

// Why a table the atom reads is not there: a rule derives it later (the
// atom, written unlike its head, is not ordered after it), or the nearest
// name of a table that is.
std::string missing_table(const Database& db, const Planning& planning, const Piece& atom) {
  const std::string table_name = atom_name(atom.text);
  const RuleLine* later = planning.options.pending ? planning.options.pending->deriving(table_name) : nullptr;
  if (later) return message::missing_table_derived_later(table_name, atom.text, later->line, later->head);
  // The search for a hint costs much on many long names; it is made only
  // while a message with a hint is still shown (any hint words it alike).
  const std::string any_hint = table_name + "?";
  const bool hint_shown =
      planning.diagnostics.would_show("error", message::missing_table(table_name, atom.text, any_hint));
  return message::missing_table(
      table_name, atom.text,
      hint_shown ? db.similar_table_name(table_name, planning.diagnostics.search_budget()) : std::string());
}

// The source table of an atom, checked against the atom's terms; null (with
// the reason reported at the atom's column) when the rule cannot use it.
const Table* atom_source(const Database& db, const Planning& planning, const Piece& atom, size_t terms) {
  const std::string table_name = atom_name(atom.text);
  const Table* source = db.find_table(table_name);
  const StandIns* stand_ins = planning.options.stand_ins;
  if (!source && stand_ins) {
    // A stand-in is as wide as the widest atom that reads it: the atom is
    // checked against the table that takes its place.
    const auto stand_in = stand_ins->find(table_name);
    if (stand_in != stand_ins->end()) return stand_in->second;
  }
  if (!source) {
    planning.fail(atom.column, missing_table(db, planning, atom), PlanFailure::Reason::missing_table, table_name);
    return nullptr;
  }
  if (!atom_fits(planning.rule, atom, terms, *source, planning.diagnostics)) {
    planning.failure = {PlanFailure::Reason::too_many_terms, table_name};
    return nullptr;
  }
  return source;
}

std::optional<AtomPlan> plan_atom(const Database& db, const Planning& planning, const Piece& atom) {
  AtomPlan plan{atom, nullptr, atom_terms(atom.text), {}, {}, false};
  plan.source = atom_source(db, planning, atom, plan.terms.size());
  if (!plan.source) return std::nullopt;
  for (int32_t count = 0; count < static_cast<int32_t>(plan.terms.size()); ++count) {
    const std::string& term = plan.terms[static_cast<size_t>(count)];
    if (is_constant(term)) {
      plan.constants.emplace_back(count, term);
    } else {
      plan.wcols.push_back(count);
    }
  }
  plan.read_from(plan.source);
  return plan;
}

// The comparison items that act, in body order: a binding whose value reads
// as 0 binds nothing, and an item with no operator only shows its text.
std::vector<Comparison> plan_steps(const RuleLine& rule, std::ostream* console) {
  std::vector<Comparison> steps;
  for (const std::string& item : rule.items) {
    if (is_table_atom(item)) continue;
    Comparison comparison = read_comparison(item);
    if (comparison.op == Operator::none) {
      if (console) *console << console_text::kNoOperator;
    } else if (comparison.op != Operator::equal || comparison.number != 0) {
      steps.push_back(std::move(comparison));
    }
  }
  return steps;
}

// A join keeps the left side's columns and adds the right side's that the
// left has no column of that name for; `left` holds the names so far.
void join_names(std::vector<std::string>& joined, std::unordered_set<std::string>& left,
                const std::vector<std::string>& right) {
  for (const std::string& name : right) {
    if (left.insert(name).second) joined.push_back(name);
  }
}

void plan_joined_columns(RulePlan& plan) {
  std::unordered_set<std::string> names;
  for (const AtomPlan& atom : plan.atoms) {
    if (!atom.is_test()) join_names(plan.joined_columns, names, atom.column_names());
  }
  for (const Comparison& step : plan.steps) {
    if (step.op == Operator::equal) join_names(plan.joined_columns, names, {step.column});
  }
  plan.kept_by_head = occurrences_in(plan.rule->head, plan.joined_columns);
}

// The head's terms, each read without the blanks at its ends (which warn by
// themselves); an empty term gives no column.
std::vector<Piece> head_variables(const RuleLine& rule) {
  std::vector<Piece> variables;
  for (const Piece& term : atom_term_pieces(rule.head, 1)) {
    std::string variable = without_blanks(term.text);
    if (!variable.empty()) variables.push_back({std::move(variable), term.column});
  }
  return variables;
}

// A rule is safe when every head variable gets a value from the body: the
// first one that gets none is reported at its column.
// The answers of keeps() are then whether each joined column is a head
// variable.
bool check_safe(const Planning& planning, RulePlan& plan) {
  const std::unordered_set<std::string_view> joined(plan.joined_columns.begin(), plan.joined_columns.end());
  for (const Piece& variable : head_variables(*plan.rule)) {
    if (joined.count(variable.text) == 0) {
      planning.fail(variable.column, message::unsafe_head_variable(variable.text),
                    PlanFailure::Reason::unsafe_head_variable);
      return false;
    }
    plan.head_variables.push_back(variable.text);
  }
  const std::unordered_set<std::string_view> in_head(plan.head_variables.begin(), plan.head_variables.end());
  for (const std::string& column : plan.joined_columns) plan.kept_by_head[column] = in_head.count(column) != 0;
  return true;
}

// The plan, or none once a reason is reported.
std::optional<RulePlan> plan_of(const Database& db, const Planning& planning) {
  const RuleLine& rule = planning.rule;
  RulePlan plan;
  plan.rule = &rule;
  plan.projection = planning.options.projection;
  plan.table_name = atom_name(rule.head);
  for (size_t k = 0; k < rule.items.size(); ++k) {
    if (!is_table_atom(rule.items[k])) continue;
    std::optional<AtomPlan> atom = plan_atom(db, planning, {rule.items[k], rule.item_columns[k]});
    if (!atom) return std::nullopt;
    plan.atoms.push_back(std::move(*atom));
  }
  plan.steps = plan_steps(rule, planning.options.console);
  plan_joined_columns(plan);
  if (plan.joined_columns.empty()) {
    planning.fail(0, message::no_rows_to_take(), PlanFailure::Reason::no_rows_to_take);
    return std::nullopt;
  }
  if (plan.projection == HeadProjection::by_head_variables && !check_safe(planning, plan)) {
    return std::nullopt;
  }
  for (int32_t column : plan.result_columns(plan.joined_columns)) {
    plan.head_columns.push_back(static_cast<size_t>(column));
  }
  if (plan.head_columns.empty()) {
    planning.fail(0, message::head_names_no_column(rule.head), PlanFailure::Reason::head_names_no_column);
    return std::nullopt;
  }
  return plan;
}

}  // namespace

PlanResult plan_rule(const Database& catalog, const RuleLine& rule, const PlanOptions& options,
                     Diagnostics& diagnostics) {
  PlanResult result;
  result.plan = plan_of(catalog, {rule, diagnostics, options, result.failure});
  return result;
}
