#include "rules/rule_plan.h"

#include <algorithm>
#include <unordered_set>

#include "database/messages.h"
#include "text/console_texts.h"
#include "text/scanning.h"

std::vector<std::string> AtomPlan::column_names() const {
  std::vector<std::string> names;
  for (int32_t column : wcols) names.push_back(unnamed ? std::string() : terms[static_cast<size_t>(column)]);
  return names;
}

bool RulePlan::keeps(const std::string& column) const {
  if (projection == HeadProjection::by_head_text) return contains(rule->head, column);
  return std::find(head_variables.begin(), head_variables.end(), column) != head_variables.end();
}

std::vector<int32_t> RulePlan::result_columns(const std::vector<std::string>& names) const {
  std::vector<int32_t> columns;
  if (projection == HeadProjection::by_head_text) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (keeps(names[i])) columns.push_back(static_cast<int32_t>(i));
    }
    return columns;
  }
  for (const std::string& variable : head_variables) {
    const auto found = std::find(names.begin(), names.end(), variable);
    if (found != names.end()) columns.push_back(static_cast<int32_t>(found - names.begin()));
  }
  return columns;
}

namespace {

// The plan of one atom over its source table, or none (with the reason
// reported at the atom's column) when there is no such table or the atom has
// more terms than it has columns.
std::optional<AtomPlan> plan_atom(Database& db, Diagnostics& diagnostics, const RuleLine& rule, const Piece& atom,
                                  const StandIns* stand_ins) {
  AtomPlan plan{atom, nullptr, atom_terms(atom.text), {}, {}, false};
  const std::string table_name = atom_name(atom.text);
  plan.source = db.find_table(table_name);
  if (!plan.source && stand_ins) {
    const auto stand_in = stand_ins->find(table_name);
    if (stand_in != stand_ins->end()) plan.source = stand_in->second;
  }
  if (!plan.source) {
    const std::string nearest = db.similar_table_name(table_name);
    diagnostics.error(rule.line, atom.column, message::missing_table(table_name, atom.text, nearest));
    return std::nullopt;
  }
  const auto terms = static_cast<int64_t>(plan.terms.size());
  const int32_t width = plan.source->get_matrix().get_y();
  if (terms > width) {
    diagnostics.error(rule.line, atom.column, message::too_many_terms(atom.text, terms, table_name, width));
    return std::nullopt;
  }
  for (int32_t count = 0; count < static_cast<int32_t>(plan.terms.size()); ++count) {
    const std::string& term = plan.terms[static_cast<size_t>(count)];
    if (is_constant(term)) {
      plan.constants.emplace_back(count, term);
    } else {
      plan.wcols.push_back(count);
    }
  }
  plan.unnamed = !plan.terms.empty() && plan.source->get_matrix().get(0, 0).empty() && is_constant(plan.terms[0]);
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
// left has no column of that name for.
void join_names(std::vector<std::string>& joined, const std::vector<std::string>& right) {
  const std::unordered_set<std::string> left(joined.begin(), joined.end());
  for (const std::string& name : right) {
    if (!left.count(name)) joined.push_back(name);
  }
}

void plan_joined_columns(RulePlan& plan) {
  for (const AtomPlan& atom : plan.atoms) {
    if (!atom.is_test()) join_names(plan.joined_columns, atom.column_names());
  }
  for (const Comparison& step : plan.steps) {
    if (step.op == Operator::equal) join_names(plan.joined_columns, {step.column});
  }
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
bool check_safe(Diagnostics& diagnostics, RulePlan& plan) {
  for (const Piece& variable : head_variables(*plan.rule)) {
    const std::vector<std::string>& joined = plan.joined_columns;
    if (std::find(joined.begin(), joined.end(), variable.text) == joined.end()) {
      diagnostics.error(plan.rule->line, variable.column, message::unsafe_head_variable(variable.text));
      return false;
    }
    plan.head_variables.push_back(variable.text);
  }
  return true;
}

}  // namespace

std::optional<RulePlan> plan_rule(Database& db, const RuleLine& rule, Diagnostics& diagnostics,
                                  std::ostream* console, HeadProjection projection, const StandIns* stand_ins) {
  RulePlan plan;
  plan.rule = &rule;
  plan.projection = projection;
  plan.table_name = atom_name(rule.head);
  for (size_t k = 0; k < rule.items.size(); ++k) {
    if (!is_table_atom(rule.items[k])) continue;
    std::optional<AtomPlan> atom =
        plan_atom(db, diagnostics, rule, {rule.items[k], rule.item_columns[k]}, stand_ins);
    if (!atom) return std::nullopt;
    plan.atoms.push_back(std::move(*atom));
  }
  plan.steps = plan_steps(rule, console);
  plan_joined_columns(plan);
  if (plan.joined_columns.empty()) {
    diagnostics.error(rule.line, message::no_rows_to_take());
    return std::nullopt;
  }
  if (projection == HeadProjection::by_head_variables && !check_safe(diagnostics, plan)) return std::nullopt;
  for (int32_t column : plan.result_columns(plan.joined_columns)) {
    plan.head_columns.push_back(static_cast<size_t>(column));
  }
  if (plan.head_columns.empty()) {
    diagnostics.error(rule.line, message::head_names_no_column(rule.head));
    return std::nullopt;
  }
  return plan;
}
