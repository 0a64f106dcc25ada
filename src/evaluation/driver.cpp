// The driver: takes the rules in the run's order, evaluates each, stores a
// new result or merges it by union into the table derived before (see
// derived_tables.h), and ends with the sorted derived tables. The rule
// section is read once. A plain run takes the rules in the order of
// evaluation_order.h, which passes over the nodes of stored tables, every
// rule once; --recursive takes the components of recursive_order.h, each
// recursive one to its fixpoint.

#include "database/database.h"
#include "database/messages.h"
#include "evaluation/derived_tables.h"
#include "evaluation/fixpoint.h"
#include "evaluation/rule_evaluation.h"
#include "rules/evaluation_order.h"
#include "rules/recursive_order.h"
#include "rules/rule_section.h"
#include "text/console_texts.h"

namespace {

// Evaluates one rule and adds its result to the database, or merges it into
// the table of that name that rules derived before.
void evaluate_and_store(Database& db, const RuleLine& rule, HeadProjection projection, DerivedTables& derived) {
  within_limits(db.get_diagnostics(), rule, [&] {
    std::optional<Table> ready = evaluate_rule(db, rule, projection);
    if (ready) store_result(db, rule, std::move(*ready), derived);
  });
}

void evaluate_plainly(Database& db, const EvaluationOrder& order, DerivedTables& derived) {
  for (const EvaluationStep& step : order.steps) {
    if (step.stored) continue;
    for (const RuleLine* rule : step.rules) evaluate_and_store(db, *rule, HeadProjection::by_head_text, derived);
  }
}

void evaluate_recursively(Database& db, const std::vector<RuleComponent>& components, DerivedTables& derived) {
  for (const RuleComponent& component : components) {
    if (component.recursive) {
      evaluate_to_fixpoint(db, component, derived);
    } else {
      evaluate_and_store(db, *component.rules.front(), HeadProjection::by_head_variables, derived);
    }
  }
}

void evaluate_in_order(Database& db, RuleSemantics semantics, DerivedTables& derived) {
  const std::optional<std::vector<RuleLine>> rules = read_rules(db, console_text::kOpenFailedEvaluation);
  if (!rules) {
    db.get_diagnostics().input_error(message::evaluation_needs_input_again());
    return;
  }
  // Before the first rule, every table the database holds is stored.
  const std::unordered_set<std::string> stored = db.table_names();
  const EvaluationOrder order = evaluation_order(db.get_graph(), *rules, stored);
  if (semantics == RuleSemantics::recursive) {
    evaluate_recursively(db, rule_components(rules_by_priority(*rules, order, stored)), derived);
    return;
  }
  report_reads_own_derivation(*rules, order, stored, db.get_diagnostics());
  evaluate_plainly(db, order, derived);
  report_cycle(order, *rules, db.get_diagnostics());
}

}  // namespace

void Database::datalog(bool recursive) {
  DerivedTables derived;
  if (graph.size() != 0) evaluate_in_order(*this, recursive ? RuleSemantics::recursive : RuleSemantics::plain, derived);
  diagnostics.end_scope();  // the rule section's, begun by the graph pass
  console << console_text::kDerivedTables;
  for (Table* table : derived.new_tables) table->sort_rows();
  for (Table* table : derived.new_tables) {
    console << '\n';
    table->print(console);
    console << '\n';
    console.flush();
  }
}
