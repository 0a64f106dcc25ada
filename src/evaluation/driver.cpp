// The driver: takes the graph's nodes in dependency order, evaluates every
// rule whose key is the node's text, stores a new result or merges it by
// union into the table derived before, and ends with the sorted derived
// tables. The rule section is read once and indexed by key; a node that names
// a stored table is passed over, since rules never change a stored table.

#include <unordered_map>
#include <unordered_set>

#include "database/database.h"
#include "database/messages.h"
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

std::string text_before_paren(const std::string& text) { return text.substr(0, text.find('(')); }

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

// Whether some body atom of the rule lies on a cycle with its head.
bool in_cycle(const RuleLine& rule, const std::unordered_map<std::string, int32_t>& components) {
  auto head = components.find(rule.head);
  if (head == components.end()) return false;
  for (const std::string& item : rule.items) {
    auto atom = components.find(item);
    if (is_table_atom(item) && atom != components.end() && atom->second == head->second) return true;
  }
  return false;
}

// Names the atoms left and the lines of the rules that form the cycles.
void report_cycle(Database& db, const std::vector<RuleLine>& rules) {
  std::string names;
  for (const std::string& node : db.get_graph().node_names()) {
    names += (names.empty() ? "'" : ", '") + node + "'";
  }
  const std::unordered_map<std::string, int32_t> components = db.get_graph().cycle_components();
  std::string lines;
  int64_t line_count = 0;
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule() || !in_cycle(rule, components)) continue;
    lines += (lines.empty() ? "" : ", ") + std::to_string(rule.line);
    ++line_count;
  }
  db.get_diagnostics().input_error(message::cycle(names, lines, line_count));
}

void evaluate_in_graph_order(Database& db, DerivedTables& derived) {
  const std::optional<std::vector<RuleLine>> rules = read_rules(db, console_text::kOpenFailedEvaluation);
  if (!rules) {
    db.get_diagnostics().input_error(message::evaluation_needs_input_again());
    return;
  }
  std::unordered_map<std::string, std::vector<const RuleLine*>> rules_by_key;
  for (const RuleLine& rule : *rules) {
    if (rule.is_rule()) rules_by_key[rule.key].push_back(&rule);
  }
  Graph& graph = db.get_graph();
  while (graph.size() != 0) {
    const std::optional<std::string> search_noinput = graph.find_noinput();
    if (!search_noinput) {
      report_cycle(db, *rules);
      return;
    }
    const std::string tmp_sno = text_before_paren(*search_noinput);
    const bool stored = db.find_table(tmp_sno) && !derived.names.count(tmp_sno);
    auto matching = rules_by_key.find(*search_noinput);
    if (!stored && matching != rules_by_key.end()) {
      for (const RuleLine* rule : matching->second) store_result(db, *rule, derived);
    }
    graph.remove_node(*search_noinput);
  }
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
