#include "rules/schedule.h"

void ScheduleStep::add_rule(const RuleLine* rule) {
  rules.push_back(rule);
  if (table_set.insert(rule->table_name).second) tables.push_back(rule->table_name);
}

PendingRules::PendingRules(const Schedule& schedule) {
  for (const ScheduleStep& step : schedule.steps) {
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
