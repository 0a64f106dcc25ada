// The driver: takes the graph's nodes in dependency order, evaluates every
// rule whose key is the node's text, stores a new result or merges it by
// union into the table derived before, and ends with the sorted derived
// tables. The rule section is read once, and the graph is taken in the order
// of evaluation_order.h, which passes over the nodes of stored tables.

#include <unordered_map>
#include <unordered_set>

#include "database/database.h"
#include "database/messages.h"
#include "evaluation/evaluation_order.h"
#include "evaluation/rule_evaluation.h"
#include "evaluation/rule_section.h"
#include "text/console_texts.h"

namespace {

// The tables that rules derived in this run, in the order of their first
// result, and for each the rows it holds, so that merges cost what they add.
struct DerivedTables {
  std::vector<Table*> new_tables;
  std::unordered_set<std::string> names;
  std::unordered_map<const Table*, RowSet> rows;
};

// Merges a later result into the table that rules derived under its name.
void merge_result(Diagnostics& diagnostics, const RuleLine& rule, Table& existing, const Table& ready,
                  DerivedTables& derived) {
  const int32_t have = existing.get_matrix().get_y();
  const int32_t got = ready.get_matrix().get_y();
  if (have != got) {
    diagnostics.warning(rule.line, message::merge_width_differs(rule.text, got, ready.get_name(), have));
  }
  auto rows = derived.rows.try_emplace(&existing, existing.get_matrix()).first;
  existing.merge(ready, rows->second);
}

// Evaluates one rule and adds its result to the database, or merges it into
// the table of that name that rules derived before.
void store_result(Database& db, const RuleLine& rule, DerivedTables& derived) {
  std::optional<Table> ready = evaluate_rule(db, rule);
  if (!ready) return;
  const std::string ready_name = ready->get_name();
  Table* existing = db.find_table(ready_name);
  if (existing && !derived.names.count(ready_name)) {
    db.get_diagnostics().warning(rule.line, message::result_names_stored_table(ready_name));
    return;
  }
  if (existing) {
    merge_result(db.get_diagnostics(), rule, *existing, *ready, derived);
    return;
  }
  derived.names.insert(ready_name);
  auto table = std::make_unique<Table>(std::move(*ready));
  derived.new_tables.push_back(table.get());
  db.add_table(std::move(table));
}

void evaluate_in_graph_order(Database& db, DerivedTables& derived) {
  const std::optional<std::vector<RuleLine>> rules = read_rules(db, console_text::kOpenFailedEvaluation);
  if (!rules) {
    db.get_diagnostics().input_error(message::evaluation_needs_input_again());
    return;
  }
  // A stored table is one the database holds that no rule derived.
  const StoredTest is_stored = [&](const std::string& table) {
    return db.find_table(table) && !derived.names.count(table);
  };
  walk_evaluation_order(db, *rules, is_stored, [&](const Pass& pass) {
    if (pass.stored) return;
    for (const RuleLine* rule : pass.rules) store_result(db, *rule, derived);
  });
}

}  // namespace

void Database::datalog() {
  DerivedTables derived;
  if (graph.size() != 0) evaluate_in_graph_order(*this, derived);
  console << console_text::kDerivedTables;
  for (Table* table : derived.new_tables) table->sort_rows();
  for (Table* table : derived.new_tables) {
    console << '\n';
    table->print(console);
    console << '\n';
    console.flush();
  }
}
