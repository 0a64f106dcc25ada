#include "rules/schedule.h"

#include <algorithm>

void ScheduleStep::add_rule(const RuleLine* rule) {
  rules.push_back(rule);
  if (derives(rule->table_name())) return;
  tables.emplace_back(rule->table_name());
  if (tables.size() <= kTablesLookedThrough) return;
  const auto table_of = [this](uint32_t place) { return std::string_view(tables[place]); };
  if (!table_slots) {
    // The tables so far are found from now on.
    table_slots = std::make_unique<TextSlots>();
    for (size_t place = 0; place + 1 < tables.size(); ++place) table_slots->add(static_cast<uint32_t>(place), table_of);
  }
  table_slots->add(static_cast<uint32_t>(tables.size() - 1), table_of);
}

bool ScheduleStep::derives(std::string_view table_name) const {
  if (tables.size() > kTablesLookedThrough) {
    const auto table_of = [this](uint32_t place) { return std::string_view(tables[place]); };
    return table_slots->find(table_name, table_of) != TextSlots::kNone;
  }
  return std::find(tables.begin(), tables.end(), table_name) != tables.end();
}

PendingRules::PendingRules(const Schedule& schedule) {
  // Counted first, then each table's rules placed after the tables before.
  for (const ScheduleStep& step : schedule.steps) {
    for (const RuleLine* rule : step.rules) ++by_table[rule->table_name()].end;
  }
  size_t placed = 0;
  for (auto& [name, table] : by_table) {
    table.next = placed;
    placed += table.end;
    table.end = table.next;
  }
  rules.resize(placed);
  for (const ScheduleStep& step : schedule.steps) {
    for (const RuleLine* rule : step.rules) rules[by_table[rule->table_name()].end++] = rule;
  }
}

void PendingRules::take(const RuleLine& rule) {
  auto table = by_table.find(rule.table_name());
  if (table == by_table.end()) return;
  TableRules& of_table = table->second;
  if (of_table.next < of_table.end && rules[of_table.next] == &rule) ++of_table.next;
}

const RuleLine* PendingRules::deriving(std::string_view table_name) const {
  auto table = by_table.find(table_name);
  if (table == by_table.end()) return nullptr;
  const TableRules& of_table = table->second;
  return of_table.next < of_table.end ? rules[of_table.next] : nullptr;
}
