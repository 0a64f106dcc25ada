#include "rules/recursive_order.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <queue>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "diagnostics/rule_messages.h"
#include "graph/adjacency.h"
#include "graph/strong_components.h"
#include "text/text_slots.h"

std::optional<TableRead> table_read(std::string_view item, RuleSemantics semantics) {
  if (!is_table_atom(item)) return std::nullopt;
  const bool negated = semantics == RuleSemantics::recursive && is_negated_atom(item);
  const std::string_view atom = negated ? item.substr(1) : item;
  return TableRead{atom_name(atom), negated};
}

namespace {

// Appends the tables `rule` reads to `reads`.
void add_tables_read(const RuleLine& rule, RuleSemantics semantics, std::vector<TableRead>& reads) {
  for (const std::string_view item : rule.items()) {
    if (const std::optional<TableRead> read = table_read(item, semantics)) reads.push_back(*read);
  }
}

}  // namespace

std::vector<const RuleLine*> rules_by_priority(const RuleLines& rules, const EvaluationOrder& plain,
                                               const TextSet& stored_tables) {
  std::vector<const RuleLine*> ordered;
  for (const EvaluationStep& step : plain.steps) {
    if (!step.stored) ordered.insert(ordered.end(), step.rules.begin(), step.rules.end());
  }
  const std::unordered_set<std::string_view> left(plain.left_behind.begin(), plain.left_behind.end());
  for (const RuleLine& rule : rules) {
    if (rule.is_rule() && left.count(rule.key()) && !stored_tables.count(rule.table_name())) ordered.push_back(&rule);
  }
  return ordered;
}

namespace {

// The tables of the step that the database lacks, each with the width of
// the widest atom that reads it (1 when none does), in one pass over the
// step's atoms.
TextMap<int32_t> stand_in_widths(const ScheduleStep& step, const Database& db) {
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
  return widths;
}

// A table of a header alone, `width` columns named 1, 2, ...
std::unique_ptr<Table> header_only_table(const std::string& name, int32_t width) {
  auto table = std::make_unique<Table>(name);
  table->get_matrix().set_size(1, width);
  for (int32_t j = 0; j < width; ++j) table->set_column_name(std::to_string(j + 1), j);
  return table;
}

}  // namespace

StandInTables stand_ins_for(const ScheduleStep& step, const Database& db) {
  const TextMap<int32_t> widths = stand_in_widths(step, db);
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
      stand_ins.tables.push_back(header_only_table(name, width->second));
      shared = stand_ins.tables.back().get();
    }
    stand_ins.by_name.emplace(name, shared);
  }
  return stand_ins;
}

RuleReads::RuleReads(const std::vector<const RuleLine*>& rules, RuleSemantics semantics) {
  size_t count = 0;
  for (const RuleLine* rule : rules) {
    for (const std::string_view item : rule->items()) count += is_table_atom(item) ? 1 : 0;
  }
  reads.reserve(count);
  first.reserve(rules.size() + 1);
  // Read straight into the one list: a long body's reads are never held
  // twice.
  for (const RuleLine* rule : rules) {
    add_tables_read(*rule, semantics, reads);
    end_rule();
  }
}

void RuleReads::end_rule() {
  // Places are kept in 32 bits.
  if (reads.size() > UINT32_MAX) throw std::length_error("too many table atoms");
  first.push_back(static_cast<uint32_t>(reads.size()));
}

void RuleReads::add(std::span<const TableRead> rule_reads) {
  reads.insert(reads.end(), rule_reads.begin(), rule_reads.end());
  end_rule();
}

namespace {

// Components are numbered in 31 bits: a dependent's number shares its edge
// with the flag of a negated read.
constexpr size_t kMostNodes = UINT32_MAX >> 1;

// The dependency graph: nodes 0 to R-1 are the rules (by priority), then one
// node per table a rule reads or derives. A rule leads to each table it
// reads, in body order, a table to each rule that derives it.
struct Dependencies {
  size_t rule_count = 0;
  // The reads of each rule, whose edges they are in the same order: only a
  // read can be negated, so no flag per edge is kept beside the edges.
  const RuleReads* reads = nullptr;
  Adjacency next;

  // Whether the e-th edge of `node` is a negated read.
  bool negated(size_t node, size_t e) const { return node < rule_count && reads->of(node)[e].negated; }
};

Dependencies dependencies(const std::vector<const RuleLine*>& ordered, const RuleReads& reads) {
  if (ordered.size() > kMostNodes) throw std::length_error("too many rules");
  // The tables in the order met, found through their places: the k-th is
  // the node after the rules' plus k.
  std::vector<std::string_view> tables;
  TextSlots table_places;
  const auto table_at = [&tables](uint32_t place) { return tables[place]; };
  const auto node_of = [&](std::string_view table) {
    uint32_t place = table_places.find(table, table_at);
    if (place == TextSlots::kNone) {
      if (ordered.size() + tables.size() >= kMostNodes) throw std::length_error("too many rules and tables");
      place = static_cast<uint32_t>(tables.size());
      tables.push_back(table);
      table_places.add(place, table_at);
    }
    return static_cast<uint32_t>(ordered.size() + place);
  };
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  edges.reserve(ordered.size() + reads.count());
  for (size_t i = 0; i < ordered.size(); ++i) {
    edges.emplace_back(node_of(ordered[i]->table_name()), static_cast<uint32_t>(i));
  }
  for (size_t i = 0; i < ordered.size(); ++i) {
    for (const TableRead& read : reads.of(i)) edges.emplace_back(static_cast<uint32_t>(i), node_of(read.table));
  }
  return {ordered.size(), &reads, Adjacency(ordered.size() + tables.size(), edges)};
}

// The graph of the components: for each, its first rule (or none, for a
// component of tables alone), how many edges from it lead to other
// components, and the edges that lead to it from other components, each to
// a component's number times two, plus one for a negated read.
struct Condensed {
  static constexpr uint32_t kNoRule = UINT32_MAX;
  std::vector<uint32_t> first_rule;
  std::vector<uint32_t> waiting;
  Adjacency dependents;
};

Condensed condensed(const Dependencies& graph, const StrongComponents& components) {
  const std::vector<uint32_t>& of = components.of_nodes();
  std::vector<uint32_t> first_rule(components.count(), Condensed::kNoRule);
  std::vector<uint32_t> waiting(components.count(), 0);
  for (size_t i = 0; i < graph.rule_count; ++i) {
    first_rule[of[i]] = std::min(first_rule[of[i]], static_cast<uint32_t>(i));
  }
  // Counted first, a long body's edges are never held twice while their
  // list grows.
  for (size_t node = 0; node < graph.next.size(); ++node) {
    for (const uint32_t target : graph.next.next(node)) waiting[of[node]] += of[target] == of[node] ? 0 : 1;
  }
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  edges.reserve(std::accumulate(waiting.begin(), waiting.end(), size_t{0}));
  for (size_t node = 0; node < graph.next.size(); ++node) {
    const std::span<const uint32_t> next = graph.next.next(node);
    for (size_t e = 0; e < next.size(); ++e) {
      if (of[next[e]] != of[node]) edges.emplace_back(of[next[e]], of[node] * 2 + (graph.negated(node, e) ? 1 : 0));
    }
  }
  return {std::move(first_rule), std::move(waiting), Adjacency(components.count(), edges)};
}

// The components in a topological order of their dependencies, with the
// stratum of each; of those ready, a component of tables alone first (it
// evaluates nothing), then the one with the rule of the lowest priority.
std::vector<uint32_t> component_order(Condensed& graph, std::vector<int>& strata) {
  using Ready = std::pair<uint32_t, uint32_t>;  // first rule + 1 (0 for none), component
  std::priority_queue<Ready, std::vector<Ready>, std::greater<>> ready;
  const auto push = [&](uint32_t c) {
    ready.push({graph.first_rule[c] == Condensed::kNoRule ? 0 : graph.first_rule[c] + 1, c});
  };
  strata.assign(graph.first_rule.size(), 0);
  for (uint32_t c = 0; c < graph.first_rule.size(); ++c) {
    if (graph.waiting[c] == 0) push(c);
  }
  std::vector<uint32_t> order;
  order.reserve(graph.first_rule.size());
  while (!ready.empty()) {
    const uint32_t c = ready.top().second;
    ready.pop();
    order.push_back(c);
    for (const uint32_t dependent : graph.dependents.next(c)) {
      const uint32_t next = dependent / 2;
      strata[next] = std::max(strata[next], strata[c] + static_cast<int>(dependent % 2));
      if (--graph.waiting[next] == 0) push(next);
    }
  }
  return order;
}

// Whether each component holds a rule that reads a table of its own.
std::vector<bool> recursive_components(const Dependencies& graph, const StrongComponents& components) {
  const std::vector<uint32_t>& of = components.of_nodes();
  std::vector<bool> recursive(components.count(), false);
  for (size_t i = 0; i < graph.rule_count; ++i) {
    for (const uint32_t table : graph.next.next(i)) recursive[of[i]] = recursive[of[i]] || of[table] == of[i];
  }
  return recursive;
}

// Makes each kept component's lists at their size: its rules, and its
// tables, the distinct tables its rules derive (a table node leads to the
// rules that derive it). A long component would grow them by doubling.
void reserve_steps(const Dependencies& graph, const std::vector<uint32_t>& of, const std::vector<uint32_t>& place,
                   std::vector<ScheduleStep>& result) {
  std::vector<uint32_t> rules(result.size(), 0);
  std::vector<uint32_t> tables(result.size(), 0);
  for (size_t i = 0; i < graph.rule_count; ++i) {
    if (place[of[i]] != Condensed::kNoRule) ++rules[place[of[i]]];
  }
  std::vector<uint32_t> last_table(result.size(), Condensed::kNoRule);
  for (auto table = static_cast<uint32_t>(graph.rule_count); table < graph.next.size(); ++table) {
    for (const uint32_t rule : graph.next.next(table)) {
      const uint32_t k = place[of[rule]];
      if (k == Condensed::kNoRule || last_table[k] == table) continue;
      last_table[k] = table;
      ++tables[k];
    }
  }
  for (size_t k = 0; k < result.size(); ++k) {
    result[k].rules.reserve(rules[k]);
    result[k].tables.reserve(tables[k]);
  }
}

// The kept components in their order (see component_order), with the
// stratum of each.
std::vector<uint32_t> kept_order(const Dependencies& graph, const StrongComponents& components,
                                 const std::vector<bool>& recursive, ComponentsKept kept, std::vector<int>& strata) {
  Condensed condensed_graph = condensed(graph, components);
  std::vector<uint32_t> order;
  for (const uint32_t c : component_order(condensed_graph, strata)) {
    if (condensed_graph.first_rule[c] == Condensed::kNoRule || (kept == ComponentsKept::recursive && !recursive[c])) {
      continue;
    }
    order.push_back(c);
  }
  return order;
}

}  // namespace

RuleComponents rule_components(const std::vector<const RuleLine*>& ordered, const RuleReads& reads,
                               ComponentsKept kept) {
  const Dependencies graph = dependencies(ordered, reads);
  const StrongComponents components(graph.next);
  const std::vector<uint32_t>& of = components.of_nodes();
  const std::vector<bool> recursive = recursive_components(graph, components);
  std::vector<int> strata;
  // Only components that hold a rule become steps: those of tables alone
  // (every stored table, every table only read) are as many as the rules
  // and evaluate nothing.
  const std::vector<uint32_t> order = kept_order(graph, components, recursive, kept, strata);
  std::vector<uint32_t> place(components.count(), Condensed::kNoRule);
  for (size_t k = 0; k < order.size(); ++k) place[order[k]] = static_cast<uint32_t>(k);
  RuleComponents result{std::vector<ScheduleStep>(order.size()), std::vector<bool>(order.size(), false)};
  for (size_t k = 0; k < order.size(); ++k) {
    result.steps[k].stratum = strata[order[k]];
    result.steps[k].recursive = recursive[order[k]];
  }
  reserve_steps(graph, of, place, result.steps);
  for (size_t i = 0; i < ordered.size(); ++i) {
    const uint32_t k = place[of[i]];
    if (k == Condensed::kNoRule) continue;
    result.steps[k].add_rule(ordered[i]);
    const std::span<const uint32_t> next = graph.next.next(i);
    for (size_t e = 0; e < next.size(); ++e) {
      if (of[next[e]] == of[i] && graph.negated(i, e)) result.through_negation[k] = true;
    }
  }
  return result;
}

void report_reads_own_derivation(const RuleLines& rules, const std::vector<ScheduleStep>& components,
                                 const EvaluationOrder& plain, Diagnostics& diagnostics) {
  // By the rule's place among the lines.
  std::vector<const ScheduleStep*> recursive_of(rules.size(), nullptr);
  for (const ScheduleStep& component : components) {
    for (const RuleLine* rule : component.rules) {
      if (component.recursive) recursive_of[static_cast<size_t>(rule - rules.begin())] = &component;
    }
  }
  const CycleGroups cycles(plain.cycles);
  for (const RuleLine& rule : rules) {
    const ScheduleStep* component = recursive_of[static_cast<size_t>(&rule - rules.begin())];
    if (!component) continue;
    for (size_t k = 0; k < rule.items().size(); ++k) {
      const std::string_view item = rule.items()[k];
      if (!is_table_atom(item) || !component->derives(atom_name(item))) continue;
      if (cycles.on_same_cycle(item, rule.head())) continue;
      diagnostics.error(rule.line, rule.item_column(k), message::atom_reads_own_derivation(item, atom_name(item)));
    }
  }
}
