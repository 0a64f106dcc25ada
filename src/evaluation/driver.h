// The driver: takes the steps of the program's schedule in order, evaluates
// each rule, stores a new result or merges it by union into the table derived
// before (see derived_tables.h), and ends with the sorted derived tables on
// the console. A recursive step (a component of --recursive whose rules read
// its own tables) is evaluated to its fixpoint (fixpoint.h), every other rule
// once.
#pragma once

#include <ostream>

#include "database/database.h"
#include "rules/program.h"

// Evaluates the steps of `program` and adds the derived tables to `db`.
void datalog(Database& db, const Program& program, std::ostream& console, Diagnostics& diagnostics);
