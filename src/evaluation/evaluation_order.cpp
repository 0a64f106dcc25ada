#include "evaluation/evaluation_order.h"

#include <unordered_map>

#include "database/messages.h"

namespace {

// Each node that lies on a cycle, with the number of its group: two nodes
// share a number when each reaches the other.
std::unordered_map<std::string, size_t> cycle_groups(const Graph& graph) {
  std::unordered_map<std::string, size_t> groups;
  const std::vector<std::vector<std::string>> cycles = graph.cycles();
  for (size_t group = 0; group < cycles.size(); ++group) {
    for (const std::string& node : cycles[group]) groups.emplace(node, group);
  }
  return groups;
}

// Whether some body atom of the rule lies on a cycle with its head.
bool in_cycle(const RuleLine& rule, const std::unordered_map<std::string, size_t>& groups) {
  auto head = groups.find(rule.head);
  if (head == groups.end()) return false;
  for (const std::string& item : rule.items) {
    auto atom = groups.find(item);
    if (is_table_atom(item) && atom != groups.end() && atom->second == head->second) return true;
  }
  return false;
}

// Names the atoms left and the lines of the rules that form the cycles.
void report_cycle(Database& db, const std::vector<RuleLine>& rules) {
  const std::unordered_map<std::string, size_t> groups = cycle_groups(db.get_graph());
  std::vector<int> lines;
  for (const RuleLine& rule : rules) {
    if (rule.is_rule() && in_cycle(rule, groups)) lines.push_back(rule.line);
  }
  db.get_diagnostics().input_error(message::cycle(db.get_graph().node_names(), lines));
}

}  // namespace

bool walk_evaluation_order(Database& db, const std::vector<RuleLine>& rules, const StoredTest& is_stored,
                           const std::function<void(const Pass&)>& take) {
  std::unordered_map<std::string, std::vector<const RuleLine*>> rules_by_key;
  for (const RuleLine& rule : rules) {
    if (rule.is_rule()) rules_by_key[rule.key].push_back(&rule);
  }
  const std::vector<const RuleLine*> no_rules;
  Graph& graph = db.get_graph();
  while (graph.size() != 0) {
    const std::optional<std::string> search_noinput = graph.find_noinput();
    if (!search_noinput) {
      report_cycle(db, rules);
      return false;
    }
    auto matching = rules_by_key.find(*search_noinput);
    take({*search_noinput, is_stored(atom_name(*search_noinput)),
          matching == rules_by_key.end() ? no_rules : matching->second});
    graph.remove_node(*search_noinput);
  }
  return true;
}
