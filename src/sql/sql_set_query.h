// A rule as one query of sets: a SELECT of the head's variables, in the
// head's order, over the tables of its atoms as a plain join (one alias per
// atom, constants and shared variables as conditions, bindings as literal
// values, comparisons with the dialect's reading of an integer). It gives
// the rows of a run only where duplicates do not count and no table read
// holds an empty cell (a run's working tables end at their first empty first
// cell), as in the fixpoint of a recursive component.
#pragma once

#include <string>
#include <vector>

#include "rules/rule_plan.h"
#include "sql/sql_dialect.h"

// The SELECT of `plan` whose k-th atom reads the SQL table `sources[k]`.
std::string set_query(const RulePlan& plan, const std::vector<std::string>& sources, SqlDialect dialect);
