// The driver: takes the graph's nodes in dependency order, evaluates every
// rule whose key is the node's text, stores a new result or merges it by
// union into the table derived before, and ends with the sorted derived
// tables. The rule section is read once and indexed by key; a node that names
// a stored table is passed over, since rules never change a stored table.

#include <unordered_map>
#include <unordered_set>

#include "database/database.h"
#include "evaluation/rule_line.h"

// The tables that rules derived in this run, in the order of their first
// result, and for each the rows it holds, so that merges cost what they add.
struct DerivedTables {
  std::vector<Table*> new_tables;
  std::unordered_set<std::string> names;
  std::unordered_map<const Table*, RowSet> rows;
};

namespace {

std::string text_before_paren(const std::string& text) { return text.substr(0, text.find('(')); }

}  // namespace

void Database::datalog() {
  DerivedTables derived;
  if (graph.size() != 0) evaluate_in_graph_order(derived);
  console << "\nAz ujjonan letrejott adat tablak: \n";
  for (Table* table : derived.new_tables) table->sort_rows();
  for (Table* table : derived.new_tables) {
    console << '\n';
    table->print(console);
    console << '\n';
    console.flush();
  }
}

void Database::evaluate_in_graph_order(DerivedTables& derived) {
  if (!open_input("File Open Faild in datalog!")) {
    in.close();
    diagnostics.input_error("evaluation stopped: the input file cannot be read again");
    return;
  }
  const std::vector<RuleLine> rules = read_rules();
  std::unordered_map<std::string, std::vector<const RuleLine*>> rules_by_key;
  for (const RuleLine& rule : rules) {
    if (rule.is_rule()) rules_by_key[rule.key].push_back(&rule);
  }
  while (graph.size() != 0) {
    const std::optional<std::string> search_noinput = graph.find_noinput();
    if (!search_noinput) {
      report_cycle();
      return;
    }
    const std::string tmp_sno = text_before_paren(*search_noinput);
    const bool stored = find_table(tmp_sno) && !derived.names.count(tmp_sno);
    auto matching = rules_by_key.find(*search_noinput);
    if (!stored && matching != rules_by_key.end()) {
      for (const RuleLine* rule : matching->second) store_result(*rule, derived);
    }
    graph.remove_node(*search_noinput);
  }
}

// Evaluates one rule and adds its result to the database, or merges it into
// the table of that name that rules derived before.
void Database::store_result(const RuleLine& rule, DerivedTables& derived) {
  std::optional<Table> ready = evaluate_rule(rule);
  if (!ready) return;
  const std::string ready_name = ready->get_name();
  Table* existing = find_table(ready_name);
  if (existing && !derived.names.count(ready_name)) {
    diagnostics.warning(rule.line, "the result '" + ready_name +
                                       "' names a stored table, which rules never change; it is dropped");
    return;
  }
  if (!existing) {
    derived.names.insert(ready_name);
    auto table = std::make_unique<Table>(std::move(*ready));
    derived.new_tables.push_back(table.get());
    add_table(std::move(table));
    return;
  }
  const int32_t have = existing->get_matrix().get_y();
  const int32_t got = ready->get_matrix().get_y();
  if (have != got) {
    diagnostics.warning(rule.line, "rule '" + rule.text + "' yields " + count_of(got, "column") +
                                       " but table '" + ready_name + "' has " + count_of(have, "column") +
                                       "; its rows are merged column by column");
  }
  auto rows = derived.rows.try_emplace(existing, existing->get_matrix()).first;
  existing->merge(*ready, rows->second);
}

void Database::report_cycle() {
  std::string names;
  for (const std::string& node : graph.node_names()) names += (names.empty() ? "'" : ", '") + node + "'";
  diagnostics.input_error("the rules depend on each other in a cycle; evaluation stopped with these atoms left: " +
                          names);
}
