// A rule as one query of sets: a SELECT of the head's terms, in the head's
// order, over the tables of its atoms as a plain join (one alias per atom,
// constants, shared and repeated variables as conditions, bindings and head
// constants as literal values, comparisons with a number with the dialect's
// reading of an integer, comparisons of two terms as the standard reading
// compares cells, a negated atom as NOT EXISTS over its table). It gives
// the rows of a run only where duplicates do not count and no table read
// holds an empty cell (a run's working tables end at their first empty first
// cell), as in the fixpoint of a recursive component.
#pragma once

#include <string>
#include <vector>

#include "rules/rule_plan.h"
#include "sql/sql_dialect.h"
#include "sql/sql_rule.h"

// The SELECT of `plan` whose k-th atom reads the SQL table `sources[k]`; a
// negated atom reads the SQL table of its source in `tables`.
std::string set_query(const RulePlan& plan, const std::vector<std::string>& sources, const SqlRelations& tables,
                      SqlDialect dialect);
