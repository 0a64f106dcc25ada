#include "rules/program.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "diagnostics/rule_messages.h"
#include "graph/graph.h"
#include "rules/evaluation_order.h"
#include "rules/graph_pass.h"
#include "rules/recursive_order.h"
#include "rules/rule_section.h"
#include "text/console_texts.h"

namespace {

// Whether some body atom of the rule lies on a cycle with its head.
bool in_cycle(const RuleLine& rule, const CycleGroups& groups) {
  const uint32_t head = groups.group(rule.head());
  if (head == CycleGroups::kNone) return false;
  for (const std::string_view item : rule.items()) {
    if (is_table_atom(item) && groups.group(item) == head) return true;
  }
  return false;
}

// The nodes a cycle left behind, found through their slots.
class LeftBehind {
 public:
  explicit LeftBehind(const std::vector<std::string_view>& names) : names(names) {
    for (size_t k = 0; k < names.size(); ++k) {
      if (!contains(names[k])) places.add(static_cast<uint32_t>(k), NameAt{&names});
    }
  }
  bool contains(std::string_view name) const { return places.find(name, NameAt{&names}) != TextSlots::kNone; }

 private:
  struct NameAt {
    const std::vector<std::string_view>* names;
    std::string_view operator()(uint32_t place) const { return (*names)[place]; }
  };
  const std::vector<std::string_view>& names;
  TextSlots places;
};

// A plain run's steps: the atom texts that have rules, in the order of the
// walk; an atom that names a stored table evaluates none of its rules.
std::vector<ScheduleStep> plain_steps(const EvaluationOrder& order) {
  const auto evaluated = [](const EvaluationStep& walked) { return !walked.stored && !walked.rules.empty(); };
  std::vector<ScheduleStep> steps;
  steps.reserve(static_cast<size_t>(std::count_if(order.steps.begin(), order.steps.end(), evaluated)));
  for (const EvaluationStep& walked : order.steps) {
    if (!evaluated(walked)) continue;
    ScheduleStep& step = steps.emplace_back();
    step.node = walked.rules.front()->key();
    for (const RuleLine* rule : walked.rules) step.add_rule(rule);
  }
  return steps;
}

// The cycle through negation of a component: its rules in file order, and
// its first negated atom of a table of its own.
NegationCycle negation_cycle(const ScheduleStep& step) {
  NegationCycle cycle{step.rules, nullptr, {}};
  std::sort(cycle.rules.begin(), cycle.rules.end(),
            [](const RuleLine* a, const RuleLine* b) { return a->line < b->line; });
  for (const RuleLine* rule : cycle.rules) {
    for (size_t k = 0; k < rule->items().size() && !cycle.rule; ++k) {
      const std::string_view item = rule->items()[k];
      if (is_negated_atom(item) && step.derives(atom_name(item.substr(1)))) {
        cycle.rule = rule;
        cycle.atom = {std::string(item), rule->item_column(k)};
      }
    }
  }
  return cycle;
}

// Whether a rule reads one of `tables`, negated or not.
bool reads_any(const RuleLine& rule, const TextSet& tables) {
  if (tables.empty()) return false;
  return std::any_of(rule.items().begin(), rule.items().end(), [&tables](std::string_view item) {
    const std::optional<TableRead> read = table_read(item, RuleSemantics::recursive);
    return read && tables.count(read->table);
  });
}

// The steps of --recursive: every component but a cycle through negation and
// those that read the tables of one (in the order of the components, which
// puts what a step reads before it). Those go to `out`, the rules that no
// step evaluates, with their reason.
// The steps are kept in place, moved down over those left out.
std::vector<ScheduleStep> recursive_steps(RuleComponents& components, Schedule& schedule,
                                          std::unordered_map<const RuleLine*, LeftOut>& out) {
  std::vector<ScheduleStep>& steps = components.steps;
  size_t kept = 0;
  TextSet undefined;
  for (size_t k = 0; k < steps.size(); ++k) {
    ScheduleStep& step = steps[k];
    const bool through_negation = components.through_negation[k];
    const auto reads_undefined = [&](const RuleLine* rule) { return reads_any(*rule, undefined); };
    if (!through_negation && std::none_of(step.rules.begin(), step.rules.end(), reads_undefined)) {
      if (kept != k) steps[kept] = std::move(step);
      ++kept;
      continue;
    }
    undefined.insert(step.tables.begin(), step.tables.end());
    LeftOut left{nullptr, LeftOut::Reason::after_negation_cycle, schedule.negation_cycles.size()};
    if (through_negation) {
      left.reason = LeftOut::Reason::in_negation_cycle;
      schedule.negation_cycles.push_back(negation_cycle(step));
    }
    for (const RuleLine* rule : step.rules) {
      left.rule = rule;
      out.emplace(rule, left);
    }
  }
  steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(kept), steps.end());
  return std::move(steps);
}

// The rules no step evaluates, in file order, and why; `known` holds those
// whose reason is known already.
std::vector<LeftOut> left_out(const RuleLines& rules, const Schedule& schedule, const TextSet& stored,
                              const std::unordered_map<const RuleLine*, LeftOut>& known) {
  // By the rule's place among the lines; the names view the schedule's.
  std::vector<bool> scheduled(rules.size(), false);
  for (const ScheduleStep& step : schedule.steps) {
    for (const RuleLine* rule : step.rules) scheduled[static_cast<size_t>(rule - rules.begin())] = true;
  }
  const CycleGroups groups(schedule.cycles);
  const LeftBehind left(schedule.left_behind);
  std::vector<LeftOut> out;
  out.reserve(static_cast<size_t>(std::count_if(rules.begin(), rules.end(), [&](const RuleLine& rule) {
    return rule.is_rule() && !scheduled[static_cast<size_t>(&rule - rules.begin())];
  })));
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule() || scheduled[static_cast<size_t>(&rule - rules.begin())]) continue;
    if (const auto found = known.find(&rule); found != known.end()) {
      out.push_back(found->second);
    } else if (in_cycle(rule, groups)) {
      out.push_back({&rule, LeftOut::Reason::in_cycle, groups.group(rule.head())});
    } else if (stored.count(rule.table_name())) {
      out.push_back({&rule, LeftOut::Reason::stored_table});
    } else {
      out.push_back(
          {&rule, left.contains(rule.key()) ? LeftOut::Reason::after_cycle : LeftOut::Reason::key_is_no_atom});
    }
  }
  return out;
}

// The components of the rules; a plain run reports on the recursive ones
// only, and keeps no others. With --recursive the order is let go once it
// has given the rules' priority.
RuleComponents components_of(const RuleLines& rules, EvaluationOrder& order, const TextSet& stored,
                             RuleSemantics semantics) {
  const std::vector<const RuleLine*> by_priority = rules_by_priority(rules, order, stored);
  if (semantics == RuleSemantics::recursive) order = EvaluationOrder();
  const RuleReads reads(by_priority, semantics);
  const ComponentsKept kept = semantics == RuleSemantics::plain ? ComponentsKept::recursive : ComponentsKept::all;
  return rule_components(by_priority, reads, kept);
}

// Each structure is let go as soon as the next no longer needs it: with
// many small rules they are as many as the rules, and would all be held at
// once at the end.
void schedule_rules(Program& program, EvaluationOrder order, const TextSet& stored, Diagnostics& diagnostics) {
  Schedule& schedule = program.schedule;
  std::unordered_map<const RuleLine*, LeftOut> known;
  RuleComponents components = components_of(program.rules, order, stored, schedule.semantics);
  if (schedule.semantics == RuleSemantics::plain) {
    report_reads_own_derivation(program.rules, components.steps, order, diagnostics);
    components = RuleComponents();
    schedule.steps = plain_steps(order);
    order.steps = std::vector<EvaluationStep>();
    schedule.left_behind = std::move(order.left_behind);
    schedule.cycles = std::move(order.cycles);
  } else {
    schedule.steps = recursive_steps(components, schedule, known);
    components = RuleComponents();
  }
  schedule.left_out = left_out(program.rules, schedule, stored, known);
}

}  // namespace

Program fill_Graph(const Database& db, InputFile& input, std::ostream& console, Diagnostics& diagnostics,
                   RuleSemantics semantics) {
  Program program;
  program.schedule.semantics = semantics;
  std::optional<RuleLines> rules = read_rules(input, diagnostics, &console, console_text::kOpenFailedGraph);
  if (!rules) return program;
  program.read = true;
  program.rules = std::move(*rules);
  // Before the first rule, every table the database holds is stored.
  const TextSet stored = db.table_names();
  EvaluationOrder order;
  {
    // The graph gives the order and the atoms, and is let go before the
    // schedule is made.
    Graph graph;
    add_rules_to_graph(db, program.rules, graph, diagnostics, semantics);
    program.atoms = graph.node_names();
    order = evaluation_order(graph, program.rules, stored);
  }
  schedule_rules(program, std::move(order), stored, diagnostics);
  return program;
}

void report_cycles(const Program& program, Diagnostics& diagnostics) {
  const Schedule& schedule = program.schedule;
  std::vector<std::vector<int>> lines(schedule.cycles.size());
  for (const LeftOut& rule : schedule.left_out) {
    if (rule.reason == LeftOut::Reason::in_cycle) lines[rule.cycle].push_back(rule.rule->line);
  }
  // In the order of their first lines.
  std::vector<size_t> reported;
  for (size_t group = 0; group < lines.size(); ++group) {
    if (!lines[group].empty()) reported.push_back(group);
  }
  std::sort(reported.begin(), reported.end(), [&](size_t a, size_t b) { return lines[a].front() < lines[b].front(); });
  for (const size_t group : reported) {
    const std::vector<int> others(lines[group].begin() + 1, lines[group].end());
    diagnostics.error(lines[group].front(), message::cycle(others, schedule.cycles[group]));
  }
  for (const NegationCycle& cycle : schedule.negation_cycles) {
    std::vector<int> others;
    for (const RuleLine* rule : cycle.rules) {
      if (rule != cycle.rule) others.push_back(rule->line);
    }
    diagnostics.error(cycle.rule->line, cycle.atom.column, message::negation_cycle(cycle.atom.text, others));
  }
}
