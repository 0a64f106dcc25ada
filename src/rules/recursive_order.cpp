#include "rules/recursive_order.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <unordered_map>

#include "diagnostics/rule_messages.h"

bool RuleComponent::derives(const std::string& table_name) const {
  return std::find(tables.begin(), tables.end(), table_name) != tables.end();
}

std::vector<const RuleLine*> rules_by_priority(const std::vector<RuleLine>& rules, const EvaluationOrder& plain,
                                               const std::unordered_set<std::string>& stored_tables) {
  std::vector<const RuleLine*> ordered;
  for (const EvaluationStep& step : plain.steps) {
    if (!step.stored) ordered.insert(ordered.end(), step.rules.begin(), step.rules.end());
  }
  const std::unordered_set<std::string> left(plain.left_behind.begin(), plain.left_behind.end());
  for (const RuleLine& rule : rules) {
    if (rule.is_rule() && left.count(rule.key) && !stored_tables.count(rule.table_name)) ordered.push_back(&rule);
  }
  return ordered;
}

StandInTables stand_ins_for(const RuleComponent& component, const Database& db) {
  StandInTables stand_ins;
  for (const std::string& name : component.tables) {
    if (db.find_table(name)) continue;
    int32_t width = 1;
    for (const RuleLine* rule : component.rules) {
      for (const std::string& item : rule->items) {
        if (is_table_atom(item) && atom_name(item) == name) {
          width = std::max(width, static_cast<int32_t>(atom_terms(item).size()));
        }
      }
    }
    auto table = std::make_unique<Table>(name);
    table->get_matrix().set_size(1, width);
    for (int32_t j = 0; j < width; ++j) table->set_column_name(std::to_string(j + 1), j);
    stand_ins.by_name.emplace(name, table.get());
    stand_ins.tables.push_back(std::move(table));
  }
  return stand_ins;
}

namespace {

// For each rule (by priority), the rules that derive a table it reads.
std::vector<std::vector<size_t>> dependencies(const std::vector<const RuleLine*>& ordered) {
  std::unordered_map<std::string, std::vector<size_t>> deriving;
  for (size_t i = 0; i < ordered.size(); ++i) deriving[ordered[i]->table_name].push_back(i);
  std::vector<std::vector<size_t>> depends(ordered.size());
  for (size_t i = 0; i < ordered.size(); ++i) {
    std::unordered_set<std::string> read;
    for (const std::string& item : ordered[i]->items) {
      if (!is_table_atom(item) || !read.insert(atom_name(item)).second) continue;
      const auto rules = deriving.find(atom_name(item));
      if (rules != deriving.end()) depends[i].insert(depends[i].end(), rules->second.begin(), rules->second.end());
    }
  }
  return depends;
}

// Tarjan's strongly connected components, without recursion so that a long
// chain of rules cannot exhaust the stack: the component of every node.
class Components {
 public:
  explicit Components(const std::vector<std::vector<size_t>>& edges)
      : edges(edges),
        index(edges.size(), kUnvisited),
        low(edges.size()),
        on_stack(edges.size(), false),
        component(edges.size()) {
    for (size_t start = 0; start < edges.size(); ++start) {
      if (index[start] == kUnvisited) visit(start);
    }
  }
  const std::vector<size_t>& of() const { return component; }
  size_t count() const { return components; }

 private:
  static constexpr size_t kUnvisited = static_cast<size_t>(-1);

  void enter(size_t node) {
    index[node] = low[node] = next_index++;
    stack.push_back(node);
    on_stack[node] = true;
    calls.push_back({node, 0});
  }
  void visit(size_t start) {
    enter(start);
    while (!calls.empty()) {
      auto& [node, edge] = calls.back();
      if (edge < edges[node].size()) {
        const size_t next = edges[node][edge++];
        if (index[next] == kUnvisited) {
          enter(next);
        } else if (on_stack[next]) {
          low[node] = std::min(low[node], index[next]);
        }
        continue;
      }
      const size_t done = node;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
      if (low[done] == index[done]) close(done);
    }
  }
  // Pops the component whose first node is `root`.
  void close(size_t root) {
    size_t node;
    do {
      node = stack.back();
      stack.pop_back();
      on_stack[node] = false;
      component[node] = components;
    } while (node != root);
    ++components;
  }

  const std::vector<std::vector<size_t>>& edges;
  std::vector<size_t> index, low;
  std::vector<bool> on_stack;
  std::vector<size_t> component;
  std::vector<size_t> stack;
  std::vector<std::pair<size_t, size_t>> calls;  // node, next edge
  size_t next_index = 0;
  size_t components = 0;
};

// The graph of the components: for each, its first rule, how many edges from
// other components lead to it, and the components that depend on it.
struct Condensed {
  std::vector<size_t> first_rule;
  std::vector<size_t> waiting;
  std::vector<std::vector<size_t>> dependents;
};

Condensed condensed(const std::vector<std::vector<size_t>>& depends, const Components& components) {
  const std::vector<size_t>& of = components.of();
  Condensed graph{std::vector<size_t>(components.count(), depends.size()), std::vector<size_t>(components.count(), 0),
                  std::vector<std::vector<size_t>>(components.count())};
  for (size_t i = 0; i < depends.size(); ++i) {
    graph.first_rule[of[i]] = std::min(graph.first_rule[of[i]], i);
    for (size_t j : depends[i]) {
      if (of[j] == of[i]) continue;
      graph.dependents[of[j]].push_back(of[i]);
      ++graph.waiting[of[i]];
    }
  }
  return graph;
}

// The components in a topological order of their dependencies; of those
// ready, the one with the rule of the lowest priority first.
std::vector<size_t> component_order(const std::vector<std::vector<size_t>>& depends, const Components& components) {
  Condensed graph = condensed(depends, components);
  const std::vector<size_t>& first_rule = graph.first_rule;
  std::vector<size_t>& waiting = graph.waiting;
  const std::vector<std::vector<size_t>>& dependents = graph.dependents;
  // Ready components by their first rule, which no two share.
  std::priority_queue<std::pair<size_t, size_t>, std::vector<std::pair<size_t, size_t>>, std::greater<>> ready;
  for (size_t c = 0; c < components.count(); ++c) {
    if (waiting[c] == 0) ready.push({first_rule[c], c});
  }
  std::vector<size_t> order;
  while (!ready.empty()) {
    const size_t c = ready.top().second;
    ready.pop();
    order.push_back(c);
    for (size_t next : dependents[c]) {
      if (--waiting[next] == 0) ready.push({first_rule[next], next});
    }
  }
  return order;
}

}  // namespace

std::vector<RuleComponent> rule_components(const std::vector<const RuleLine*>& ordered) {
  const std::vector<std::vector<size_t>> depends = dependencies(ordered);
  const Components components(depends);
  std::vector<RuleComponent> by_number(components.count());
  for (size_t i = 0; i < ordered.size(); ++i) {
    RuleComponent& component = by_number[components.of()[i]];
    component.rules.push_back(ordered[i]);
    if (!component.derives(ordered[i]->table_name)) component.tables.push_back(ordered[i]->table_name);
    for (size_t j : depends[i]) component.recursive |= components.of()[j] == components.of()[i];
  }
  std::vector<RuleComponent> result;
  for (size_t c : component_order(depends, components)) result.push_back(std::move(by_number[c]));
  return result;
}

namespace {

bool on_same_cycle(const std::unordered_map<std::string, size_t>& groups, const std::string& a, const std::string& b) {
  const auto first = groups.find(a);
  const auto second = groups.find(b);
  return first != groups.end() && second != groups.end() && first->second == second->second;
}

}  // namespace

void report_reads_own_derivation(const std::vector<RuleLine>& rules, const EvaluationOrder& plain,
                                 const std::unordered_set<std::string>& stored_tables, Diagnostics& diagnostics) {
  const std::vector<RuleComponent> components = rule_components(rules_by_priority(rules, plain, stored_tables));
  std::unordered_map<const RuleLine*, const RuleComponent*> recursive_of;
  for (const RuleComponent& component : components) {
    for (const RuleLine* rule : component.rules) {
      if (component.recursive) recursive_of.emplace(rule, &component);
    }
  }
  const std::unordered_map<std::string, size_t> cycles = cycle_groups(plain);
  for (const RuleLine& rule : rules) {
    const auto component = recursive_of.find(&rule);
    if (component == recursive_of.end()) continue;
    for (size_t k = 0; k < rule.items.size(); ++k) {
      const std::string& item = rule.items[k];
      if (!is_table_atom(item) || !component->second->derives(atom_name(item))) continue;
      if (on_same_cycle(cycles, item, rule.head)) continue;
      diagnostics.error(rule.line, rule.item_columns[k], message::atom_reads_own_derivation(item, atom_name(item)));
    }
  }
}
