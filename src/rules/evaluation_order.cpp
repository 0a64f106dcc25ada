#include "rules/evaluation_order.h"

#include <algorithm>
#include <unordered_map>

#include "diagnostics/rule_messages.h"

std::unordered_map<std::string, size_t> cycle_groups(const EvaluationOrder& order) {
  std::unordered_map<std::string, size_t> groups;
  for (size_t group = 0; group < order.cycles.size(); ++group) {
    for (const std::string& node : order.cycles[group]) groups.emplace(node, group);
  }
  return groups;
}

namespace {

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

}  // namespace

EvaluationOrder evaluation_order(Graph& graph, const std::vector<RuleLine>& rules,
                                 const std::unordered_set<std::string>& stored_tables) {
  std::unordered_map<std::string, std::vector<const RuleLine*>> rules_by_key;
  for (const RuleLine& rule : rules) {
    if (rule.is_rule()) rules_by_key[rule.key].push_back(&rule);
  }
  EvaluationOrder order;
  while (graph.size() != 0) {
    // The earliest node that no edge leads to: a node with no input.
    std::optional<std::string> search_noinput = graph.find_noinput();
    if (!search_noinput) {
      order.left_behind = graph.node_names();
      order.cycles = graph.cycles();
      break;
    }
    graph.remove_node(*search_noinput);
    EvaluationStep& step = order.steps.emplace_back();
    step.stored = stored_tables.count(atom_name(*search_noinput)) != 0;
    auto matching = rules_by_key.find(*search_noinput);
    if (matching != rules_by_key.end()) step.rules = std::move(matching->second);
    step.node = std::move(*search_noinput);
  }
  return order;
}

void report_cycle(const EvaluationOrder& order, const std::vector<RuleLine>& rules, Diagnostics& diagnostics) {
  if (order.complete()) return;
  const std::unordered_map<std::string, size_t> groups = cycle_groups(order);
  std::vector<std::vector<int>> lines(order.cycles.size());
  for (const RuleLine& rule : rules) {
    if (rule.is_rule() && in_cycle(rule, groups)) lines[groups.at(rule.head)].push_back(rule.line);
  }
  // In the order of their first lines.
  std::vector<size_t> reported;
  for (size_t group = 0; group < lines.size(); ++group) {
    if (!lines[group].empty()) reported.push_back(group);
  }
  std::sort(reported.begin(), reported.end(), [&](size_t a, size_t b) { return lines[a].front() < lines[b].front(); });
  for (const size_t group : reported) {
    const std::vector<int> others(lines[group].begin() + 1, lines[group].end());
    diagnostics.error(lines[group].front(), message::cycle(others, order.cycles[group]));
  }
}

PendingRules::PendingRules(const EvaluationOrder& order) {
  for (const EvaluationStep& step : order.steps) {
    if (step.stored) continue;
    for (const RuleLine* rule : step.rules) by_table[rule->table_name].push_back(rule);
  }
}

void PendingRules::take(const RuleLine& rule) {
  auto rules = by_table.find(rule.table_name);
  if (rules != by_table.end() && !rules->second.empty() && rules->second.front() == &rule) rules->second.pop_front();
}

const RuleLine* PendingRules::deriving(const std::string& table_name) const {
  auto rules = by_table.find(table_name);
  return rules == by_table.end() || rules->second.empty() ? nullptr : rules->second.front();
}
