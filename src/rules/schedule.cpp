#include "rules/schedule.h"

#include <algorithm>
#include <stdexcept>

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
  size_t count = 0;
  for (const ScheduleStep& step : schedule.steps) {
    for (const RuleLine* rule : step.rules) ++table_of(*rule).end;
    count += step.rules.size();
  }
  // Places are kept in 32 bits.
  if (count >= UINT32_MAX) throw std::length_error("too many rules");
  uint32_t placed = 0;
  for (TableRules& table : tables) {
    table.next = placed;
    placed += table.end;
    table.end = table.next;
  }
  rules.resize(placed);
  for (const ScheduleStep& step : schedule.steps) {
    for (const RuleLine* rule : step.rules) rules[table_of(*rule).end++] = rule;
  }
}

uint32_t PendingRules::place_of(std::string_view table_name) const {
  return places.find(table_name, [this](uint32_t at) { return tables[at].named_by->table_name(); });
}

PendingRules::TableRules& PendingRules::table_of(const RuleLine& rule) {
  const uint32_t place = place_of(rule.table_name());
  if (place != TextSlots::kNone) return tables[place];
  tables.push_back({&rule});
  places.add(static_cast<uint32_t>(tables.size() - 1),
             [this](uint32_t at) { return tables[at].named_by->table_name(); });
  return tables.back();
}

void PendingRules::take(const RuleLine& rule) {
  const uint32_t place = place_of(rule.table_name());
  if (place == TextSlots::kNone) return;
  TableRules& of_table = tables[place];
  if (of_table.next < of_table.end && rules[of_table.next] == &rule) ++of_table.next;
}

const RuleLine* PendingRules::deriving(std::string_view table_name) const {
  const uint32_t place = place_of(table_name);
  if (place == TextSlots::kNone) return nullptr;
  const TableRules& of_table = tables[place];
  return of_table.next < of_table.end ? rules[of_table.next] : nullptr;
}
