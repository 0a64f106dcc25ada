// The driver: takes the rules in the evaluation order, evaluates each, stores
// a new result or merges it by union into the table derived before (see
// derived_tables.h), and ends with the sorted derived tables on the console.
// A plain run takes the order of evaluation_order.h, every rule once;
// --recursive the components of recursive_order.h, each recursive one to its
// fixpoint (fixpoint.h).
#pragma once

#include <ostream>

#include "database/database.h"
#include "graph/graph.h"
#include "rules/recursive_order.h"

// Evaluates the rules of `input` in the order of `graph` (which is taken
// apart) and adds the derived tables to `db`.
void datalog(Database& db, InputFile& input, Graph& graph, std::ostream& console, Diagnostics& diagnostics,
             RuleSemantics semantics = RuleSemantics::plain);
