// The SQL conditions of one body atom, for every query that reads the atom's
// table under an alias: the selections of its rows (its constants, and the
// cells of a variable it names twice) and, for a negated atom, the NOT EXISTS
// that keeps the rows no row of its table matches. A list of conditions is
// joined by AND behind one WHERE, or is left out when empty.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_plan.h"
#include "sql/sql_dialect.h"

// The conditions on the atom's rows, read under `alias`.
std::vector<std::string> atom_selections(const AtomPlan& atom, const std::string& alias, SqlDialect dialect);
// Gives `add` each of them in turn: an atom of many constants is never
// held as a list.
void each_atom_selection(const AtomPlan& atom, const std::string& alias, SqlDialect dialect,
                         const std::function<void(const std::string&)>& add);

// " WHERE c1 AND c2 ...", or the empty text for no condition.
std::string where_clause(const std::vector<std::string>& conditions);
// Appends `condition` to such a clause, made as the conditions come.
void append_condition(std::string& where, std::string_view condition);

// The rows that no row of the k-th negated atom's table (`sql_table`)
// matches on its constants, its repeated variables and its variables' cells,
// a variable's cell being `value_of` the variable in the enclosing query.
std::string negation_clause(const AtomPlan& atom, size_t k, const std::string& sql_table,
                            const std::function<std::string(const std::string&)>& value_of, SqlDialect dialect);
