// The SQL script that reproduces a run: it creates every stored table with
// its rows, evaluates the rules as the run would, and prints exactly the
// bytes of the run's output file. Table and column names are data (in the
// catalog tables datalog_tables and datalog_columns), never identifiers: the
// k-th table of the database is the SQL table datalog_t<k> with the columns
// ord (the row order) and c0, c1, ... (the cells, as text).
#pragma once

#include <ostream>
#include <string>

#include "database/database.h"
#include "rules/program.h"
#include "sql/sql_script_options.h"

// Writes the script for the run of `program` over `input` to `out`: `db`
// holds its stored tables (fill_table and fill_Graph). Reports what a run would report;
// writes nothing and returns false when the run cannot be translated (a
// malformed rule line, a cycle, a text with a NUL byte, a table too wide for
// SQL, a recursive component beyond WITH RECURSIVE).
bool write_sql_script(Database& db, const InputFile& input, const Program& program, Diagnostics& diagnostics,
                      const SqlScriptOptions& options, std::ostream& out);
