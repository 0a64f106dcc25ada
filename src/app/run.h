// A whole run of the program: the database named after the console's first
// line, every pass once and in order, and the exit status; or the picture of
// its rules. The entry point and the fuzz target both run the program through
// here, so they cannot drift.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "database/database.h"
#include "sql/sql_script.h"

// Runs every pass over `input` into `output` on `db`, an empty database
// whose streams take the transcript and the diagnostics, the rules read as
// recursive Datalog when `recursive`; returns the exit status.
int run_passes(Database& db, const std::string& input, const std::string& output, bool recursive = false);

// Writes the picture of the rules of `input` to `out`, loading only the stored
// tables' headers, on `db`, an empty database whose diagnostics stream takes
// what the graph pass reports; returns the exit status.
int draw_graph(Database& db, const std::string& input, std::ostream& out);

// Writes the SQL script of the run over `input` to `out`, loading the stored
// tables and checking the rules as a run does, on `db`, an empty database
// whose diagnostics stream takes what a run would report; returns the exit
// status.
int write_sql(Database& db, const std::string& input, const SqlScriptOptions& options, std::ostream& out);

// What becomes of the database when a run is over: freed, or left for the
// operating system to take back when the process exits, which costs nothing,
// where freeing a large database cell by cell costs more than a pass over it.
// A left database is never touched again, its streams included.
enum class AtExit { free_database, leave_database };

// What the command line `arguments` (without the program's name) asks for,
// with the transcript on `console` and diagnostics on `errors`; returns the
// exit status.
int run_program(const std::vector<std::string>& arguments, std::ostream& console, std::ostream& errors,
                AtExit at_exit = AtExit::free_database);
