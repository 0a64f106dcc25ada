// A recursive component as SQL: one table, derived by one rule that reads it
// in one body atom (linear recursion), becomes one WITH RECURSIVE query whose
// first part is the table's rows and whose recursive part is the rule, with
// UNION keeping each row once; the table then holds the closure, numbered in
// the order of the whole row, as a run saves it. The query is written from
// the plan as a plain join, which gives a run's rows only where no cell is
// empty (a run's tables end at their first empty first cell): a component
// whose tables may hold an empty cell is not written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rules/rule_plan.h"
#include "rules/schedule.h"
#include "sql/sql_dialect.h"
#include "sql/sql_rule.h"

// Why the plans of a recursive component (the rules that it could plan) are
// beyond the script, or nothing. `table` is the SQL side of the table the
// component derives.
std::optional<std::string> closure_problem(const ScheduleStep& component, const std::vector<RulePlan>& plans,
                                           const SqlRelation& table, const SqlRelations& tables);

// The statements that make `table` the closure of the rule of `plan` over it.
std::string closure_statements(const RulePlan& plan, const SqlRelation& table, const SqlRelations& tables,
                               SqlDialect dialect);
