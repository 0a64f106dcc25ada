// The driver: takes the rules in the evaluation order, evaluates each, stores
// a new result or merges it by union into the table derived before, and ends
// with the sorted derived tables on the console. A rule whose result is too
// large for a table, or whose evaluation runs out of memory, is an error of
// that rule alone: the tables stay as they were before it, and the run goes
// on.
#pragma once

#include <ostream>

#include "database/database.h"
#include "graph/graph.h"

// Evaluates the rules of `input` in the order of `graph` (which is taken
// apart) and adds the derived tables to `db`.
void datalog(Database& db, InputFile& input, Graph& graph, std::ostream& console, Diagnostics& diagnostics);
