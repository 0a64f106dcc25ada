#include "rules/evaluation_order.h"

#include <algorithm>
#include <unordered_map>

TextMap<size_t> cycle_groups(const EvaluationOrder& order) {
  TextMap<size_t> groups;
  for (size_t group = 0; group < order.cycles.size(); ++group) {
    for (const std::string& node : order.cycles[group]) groups.emplace(node, group);
  }
  return groups;
}

EvaluationOrder evaluation_order(Graph& graph, const RuleLines& rules, const TextSet& stored_tables) {
  std::unordered_map<std::string_view, std::vector<const RuleLine*>> rules_by_key;
  for (const RuleLine& rule : rules) {
    if (rule.is_rule()) rules_by_key[rule.key()].push_back(&rule);
  }
  EvaluationOrder order;
  while (graph.size() != 0) {
    // The earliest node that no edge leads to: a node with no input.
    const std::optional<std::string_view> search_noinput = graph.find_noinput();
    if (!search_noinput) {
      for (const std::string_view name : graph.node_names()) order.left_behind.emplace_back(name);
      order.cycles = graph.cycles();
      break;
    }
    graph.remove_node(*search_noinput);
    auto matching = rules_by_key.find(*search_noinput);
    if (matching == rules_by_key.end()) continue;
    EvaluationStep& step = order.steps.emplace_back();
    step.stored = stored_tables.count(atom_name(*search_noinput)) != 0;
    step.rules = std::move(matching->second);
  }
  order.steps.shrink_to_fit();
  return order;
}
