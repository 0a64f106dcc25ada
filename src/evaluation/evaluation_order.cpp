#include "evaluation/evaluation_order.h"

#include <unordered_map>

#include "database/messages.h"

namespace {

void report_cycle(Database& db) {
  std::string names;
  for (const std::string& node : db.get_graph().node_names()) {
    names += (names.empty() ? "'" : ", '") + node + "'";
  }
  db.get_diagnostics().input_error(message::cycle(names));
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
      report_cycle(db);
      return false;
    }
    auto matching = rules_by_key.find(*search_noinput);
    take({*search_noinput, is_stored(atom_name(*search_noinput)),
          matching == rules_by_key.end() ? no_rules : matching->second});
    graph.remove_node(*search_noinput);
  }
  return true;
}
