#include "rules/recursive_order.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <unordered_map>

#include "diagnostics/rule_messages.h"
#include "graph/strong_components.h"

std::vector<TableRead> tables_read(const RuleLine& rule, RuleSemantics semantics) {
  std::vector<TableRead> reads;
  for (const std::string_view item : rule.items()) {
    if (!is_table_atom(item)) continue;
    const bool negated = semantics == RuleSemantics::recursive && is_negated_atom(item);
    const std::string_view atom = negated ? item.substr(1) : item;
    reads.push_back({atom.substr(0, atom.find('(')), negated});
  }
  return reads;
}

std::vector<const RuleLine*> rules_by_priority(const RuleLines& rules, const EvaluationOrder& plain,
                                               const TextSet& stored_tables) {
  std::vector<const RuleLine*> ordered;
  for (const EvaluationStep& step : plain.steps) {
    if (!step.stored) ordered.insert(ordered.end(), step.rules.begin(), step.rules.end());
  }
  const TextSet left(plain.left_behind.begin(), plain.left_behind.end());
  for (const RuleLine& rule : rules) {
    if (rule.is_rule() && left.count(rule.key()) && !stored_tables.count(rule.table_name())) ordered.push_back(&rule);
  }
  return ordered;
}

StandInTables stand_ins_for(const ScheduleStep& step, const Database& db) {
  // The widest atom of each table of the step, in one pass over its atoms.
  TextMap<int32_t> widths;
  for (const std::string& name : step.tables) {
    if (!db.find_table(name)) widths.emplace(name, 1);
  }
  for (const RuleLine* rule : step.rules) {
    for (const std::string_view item : rule->items()) {
      if (!is_table_atom(item)) continue;
      const auto width = widths.find(atom_name(item));
      if (width != widths.end()) width->second = std::max(width->second, static_cast<int32_t>(atom_terms(item).size()));
    }
  }
  // An atom reads a stand-in only for its width and its empty rows, so the
  // tables of one width share one stand-in: a component of many tables
  // holds a table per width, not one per table.
  StandInTables stand_ins;
  std::unordered_map<int32_t, const Table*> of_width;
  for (const std::string& name : step.tables) {
    const auto width = widths.find(name);
    if (width == widths.end()) continue;
    const Table*& shared = of_width[width->second];
    if (!shared) {
      auto table = std::make_unique<Table>(name);
      table->get_matrix().set_size(1, width->second);
      for (int32_t j = 0; j < width->second; ++j) table->set_column_name(std::to_string(j + 1), j);
      shared = table.get();
      stand_ins.tables.push_back(std::move(table));
    }
    stand_ins.by_name.emplace(name, shared);
  }
  return stand_ins;
}

namespace {

// The dependency graph: nodes 0 to R-1 are the rules (by priority), then one
// node per table a rule reads or derives. A rule leads to each table it
// reads, in body order, a table to each rule that derives it.
struct Dependencies {
  size_t rule_count = 0;
  std::vector<std::vector<size_t>> next;
  // The reads of each rule, whose edges they are in the same order: only a
  // read can be negated, so no flag per edge is kept beside `next`.
  const std::vector<std::vector<TableRead>>* reads = nullptr;
  std::unordered_map<std::string_view, size_t> table_node;

  size_t node_of(std::string_view table) {
    const auto [place, added] = table_node.emplace(table, next.size());
    if (added) next.emplace_back();
    return place->second;
  }
  // Whether the e-th edge of `node` is a negated read.
  bool negated(size_t node, size_t e) const { return node < rule_count && (*reads)[node][e].negated; }
};

Dependencies dependencies(const std::vector<const RuleLine*>& ordered,
                          const std::vector<std::vector<TableRead>>& reads) {
  Dependencies graph;
  graph.rule_count = ordered.size();
  graph.reads = &reads;
  graph.next.resize(ordered.size());
  for (size_t i = 0; i < ordered.size(); ++i) {
    const size_t table = graph.node_of(ordered[i]->table_name());
    graph.next[table].push_back(i);
  }
  for (size_t i = 0; i < ordered.size(); ++i) {
    graph.next[i].reserve(reads[i].size());
    for (const TableRead& read : reads[i]) {
      const size_t table = graph.node_of(read.table);
      graph.next[i].push_back(table);
    }
  }
  return graph;
}

// The graph of the components: for each, its first rule (or none, for a
// component of tables alone), how many edges from it lead to other
// components, and the edges that lead to it from other components, with
// whether each is a negated read.
struct Condensed {
  static constexpr size_t kNoRule = static_cast<size_t>(-1);
  std::vector<size_t> first_rule;
  std::vector<size_t> waiting;
  std::vector<std::vector<std::pair<size_t, bool>>> dependents;
};

Condensed condensed(const Dependencies& graph, const StrongComponents& components) {
  const std::vector<size_t>& of = components.of_nodes();
  Condensed result{std::vector<size_t>(components.count(), Condensed::kNoRule),
                   std::vector<size_t>(components.count(), 0),
                   std::vector<std::vector<std::pair<size_t, bool>>>(components.count())};
  for (size_t i = 0; i < graph.rule_count; ++i) result.first_rule[of[i]] = std::min(result.first_rule[of[i]], i);
  for (size_t node = 0; node < graph.next.size(); ++node) {
    for (size_t e = 0; e < graph.next[node].size(); ++e) {
      const size_t target = graph.next[node][e];
      if (of[target] == of[node]) continue;
      result.dependents[of[target]].emplace_back(of[node], graph.negated(node, e));
      ++result.waiting[of[node]];
    }
  }
  return result;
}

// The components in a topological order of their dependencies, with the
// stratum of each; of those ready, a component of tables alone first (it
// evaluates nothing), then the one with the rule of the lowest priority.
std::vector<size_t> component_order(Condensed& graph, std::vector<int>& strata) {
  using Ready = std::pair<size_t, size_t>;  // first rule + 1 (0 for none), component
  std::priority_queue<Ready, std::vector<Ready>, std::greater<>> ready;
  const auto push = [&](size_t c) {
    ready.push({graph.first_rule[c] == Condensed::kNoRule ? 0 : graph.first_rule[c] + 1, c});
  };
  strata.assign(graph.first_rule.size(), 0);
  for (size_t c = 0; c < graph.first_rule.size(); ++c) {
    if (graph.waiting[c] == 0) push(c);
  }
  std::vector<size_t> order;
  while (!ready.empty()) {
    const size_t c = ready.top().second;
    ready.pop();
    order.push_back(c);
    for (const auto& [next, negated] : graph.dependents[c]) {
      strata[next] = std::max(strata[next], strata[c] + (negated ? 1 : 0));
      if (--graph.waiting[next] == 0) push(next);
    }
  }
  return order;
}

}  // namespace

namespace {

// Whether each component holds a rule that reads a table of its own.
std::vector<bool> recursive_components(const Dependencies& graph, const StrongComponents& components) {
  const std::vector<size_t>& of = components.of_nodes();
  std::vector<bool> recursive(components.count(), false);
  for (size_t i = 0; i < graph.rule_count; ++i) {
    for (const size_t table : graph.next[i]) recursive[of[i]] = recursive[of[i]] || of[table] == of[i];
  }
  return recursive;
}

}  // namespace

std::vector<RuleComponent> rule_components(const std::vector<const RuleLine*>& ordered,
                                           const std::vector<std::vector<TableRead>>& reads, ComponentsKept kept) {
  const Dependencies graph = dependencies(ordered, reads);
  const StrongComponents components(graph.next);
  const std::vector<size_t>& of = components.of_nodes();
  const std::vector<bool> recursive = recursive_components(graph, components);
  Condensed condensed_graph = condensed(graph, components);
  std::vector<int> strata;
  // Only components that hold a rule become steps: those of tables alone
  // (every stored table, every table only read) are as many as the rules
  // and evaluate nothing.
  std::vector<size_t> place(components.count(), Condensed::kNoRule);
  std::vector<size_t> order;
  for (size_t c : component_order(condensed_graph, strata)) {
    if (condensed_graph.first_rule[c] == Condensed::kNoRule || (kept == ComponentsKept::recursive && !recursive[c])) {
      continue;
    }
    place[c] = order.size();
    order.push_back(c);
  }
  std::vector<RuleComponent> result(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    result[k].step.stratum = strata[order[k]];
    result[k].step.recursive = recursive[order[k]];
  }
  for (size_t i = 0; i < ordered.size(); ++i) {
    if (place[of[i]] == Condensed::kNoRule) continue;
    RuleComponent& component = result[place[of[i]]];
    component.step.add_rule(ordered[i]);
    for (size_t e = 0; e < graph.next[i].size(); ++e) {
      if (of[graph.next[i][e]] == of[i] && graph.negated(i, e)) component.cycle_through_negation = true;
    }
  }
  return result;
}

namespace {

bool on_same_cycle(const TextMap<size_t>& groups, std::string_view a, std::string_view b) {
  const auto first = groups.find(a);
  const auto second = groups.find(b);
  return first != groups.end() && second != groups.end() && first->second == second->second;
}

}  // namespace

void report_reads_own_derivation(const RuleLines& rules, const std::vector<RuleComponent>& components,
                                 const EvaluationOrder& plain, Diagnostics& diagnostics) {
  std::unordered_map<const RuleLine*, const ScheduleStep*> recursive_of;
  for (const RuleComponent& component : components) {
    for (const RuleLine* rule : component.step.rules) {
      if (component.step.recursive) recursive_of.emplace(rule, &component.step);
    }
  }
  const TextMap<size_t> cycles = cycle_groups(plain);
  for (const RuleLine& rule : rules) {
    const auto component = recursive_of.find(&rule);
    if (component == recursive_of.end()) continue;
    for (size_t k = 0; k < rule.items().size(); ++k) {
      const std::string_view item = rule.items()[k];
      if (!is_table_atom(item) || !component->second->derives(atom_name(item))) continue;
      if (on_same_cycle(cycles, item, rule.head())) continue;
      diagnostics.error(rule.line, rule.item_column(k), message::atom_reads_own_derivation(item, atom_name(item)));
    }
  }
}
