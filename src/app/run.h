// A whole run of the program: the database named after the console's first
// line, every pass once and in order, and the exit status; or the picture of
// its rules. The entry point and the fuzz target both run the program through
// here, so they cannot drift.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/session.h"
#include "sql/sql_script_options.h"
#include "text/progress_line.h"

// Runs every pass of a new session over its input into `output`; returns the
// exit status.
int run_passes(Session& session, const std::string& output);

// Writes the picture of the session's rules to `out`, loading only the stored
// tables' headers; returns the exit status.
int draw_graph(Session& session, std::ostream& out);

// Writes the SQL script of the run over the session's input to `out`,
// loading the stored tables and checking the rules as a run does; returns the
// exit status.
int write_sql(Session& session, const SqlScriptOptions& options, std::ostream& out);

// What becomes of the session when a run is over: freed, or left for the
// operating system to take back when the process exits, which costs nothing,
// where freeing a large database cell by cell costs more than a pass over it.
// A left session is never touched again, its streams included.
enum class AtExit { free_database, leave_database };

// What the entry point knows of the process's own streams.
struct ProcessStreams {
  // Writes out standard output and returns its failure as a whole message,
  // or an empty text. run_program calls it once: a run before its closing
  // count, which is then the last line of the diagnostics and counts the
  // failure; the help, the version, a usage error or a run that an
  // exception ended at their end, telling the failure alone.
  std::function<std::string()> finish_console;
  // Whether standard error is a terminal, where a long run shows its
  // progress line (unless the command line says otherwise).
  bool errors_on_terminal = false;
  // The progress line that a run enables on its error stream; none: never.
  ProgressLine* progress = nullptr;
};

// What the command line `arguments` (without the program's name) asks for,
// with the transcript on `console` and diagnostics on `errors`; returns the
// exit status.
int run_program(const std::vector<std::string>& arguments, std::ostream& console, std::ostream& errors,
                AtExit at_exit = AtExit::free_database, const ProcessStreams& streams = {});
