// A recursive component evaluated to its fixpoint, semi-naively: a first
// round evaluates every rule over the tables as they are (a table of the
// component that does not exist yet reads as empty); each later round
// evaluates every rule once for each body atom over a table of the
// component, that atom reading only the rows the previous round added (the
// delta) and the others the tables as the round found them (the atoms
// before it without the delta, those after it with it); a round that adds no
// row ends it.
// The rows a merge adds are found by the table's set of rows, so a round
// costs what it reads, not the size of the tables. The tables of the
// component are sets, sorted by the whole row, and printed once at the end.
#pragma once

#include <ostream>

#include "database/database.h"
#include "evaluation/derived_tables.h"
#include "rules/schedule.h"

// Evaluates `component` (a recursive step) into `db`, printing its tables to
// `console` once they are whole.
void evaluate_to_fixpoint(Database& db, const ScheduleStep& component, std::ostream& console, Diagnostics& diagnostics,
                          DerivedTables& derived);
