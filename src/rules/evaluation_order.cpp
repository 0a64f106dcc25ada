#include "rules/evaluation_order.h"

#include <algorithm>
#include <unordered_map>

CycleGroups::CycleGroups(const std::vector<std::vector<std::string_view>>& cycles) {
  const auto name_at = [this](uint32_t place) { return names[place]; };
  for (size_t group = 0; group < cycles.size(); ++group) {
    for (const std::string_view node : cycles[group]) {
      if (places.find(node, name_at) != TextSlots::kNone) continue;
      names.push_back(node);
      group_of.push_back(static_cast<uint32_t>(group));
      places.add(static_cast<uint32_t>(names.size() - 1), name_at);
    }
  }
}

uint32_t CycleGroups::group(std::string_view name) const {
  const uint32_t place = places.find(name, [this](uint32_t at) { return names[at]; });
  return place == TextSlots::kNone ? kNone : group_of[place];
}

bool CycleGroups::on_same_cycle(std::string_view a, std::string_view b) const {
  const uint32_t first = group(a);
  return first != kNone && first == group(b);
}

namespace {

// The rules by their keys, each key's in file order, sorted by key and
// found by halves: a pointer per rule, where a map would hold a node and a
// list per key. A key's rules are taken once; a later look-up finds it with
// no rules.
class RulesByKey {
 public:
  explicit RulesByKey(const RuleLines& rules) {
    for (const RuleLine& rule : rules) {
      if (rule.is_rule()) sorted.push_back(&rule);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RuleLine* a, const RuleLine* b) { return a->key() < b->key(); });
    taken.assign(sorted.size(), false);
  }

  // The rules of this key not taken yet, or nothing when no rule has it.
  std::optional<std::vector<const RuleLine*>> take(std::string_view key) {
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), key,
                                        [](const RuleLine* rule, std::string_view k) { return rule->key() < k; });
    if (first == sorted.end() || (*first)->key() != key) return std::nullopt;
    std::vector<const RuleLine*> found;
    const auto place = static_cast<size_t>(first - sorted.begin());
    if (taken[place]) return found;
    taken[place] = true;
    for (auto rule = first; rule != sorted.end() && (*rule)->key() == key; ++rule) found.push_back(*rule);
    return found;
  }

 private:
  std::vector<const RuleLine*> sorted;
  // By place in `sorted`, marked at the first rule of each key taken.
  std::vector<bool> taken;
};

}  // namespace

EvaluationOrder evaluation_order(Graph& graph, const RuleLines& rules, const TextSet& stored_tables) {
  RulesByKey rules_by_key(rules);
  EvaluationOrder order;
  while (graph.size() != 0) {
    // The earliest node that no edge leads to: a node with no input.
    const std::optional<std::string_view> search_noinput = graph.find_noinput();
    if (!search_noinput) {
      order.left_behind = graph.node_names();
      order.cycles = graph.cycles();
      break;
    }
    graph.remove_node(*search_noinput);
    std::optional<std::vector<const RuleLine*>> matching = rules_by_key.take(*search_noinput);
    if (!matching) continue;
    EvaluationStep& step = order.steps.emplace_back();
    step.stored = stored_tables.count(atom_name(*search_noinput)) != 0;
    step.rules = std::move(*matching);
  }
  order.steps.shrink_to_fit();
  return order;
}
