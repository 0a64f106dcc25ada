// Everything one run of the program holds: the database (its catalog of
// tables), the input file, how its rules are read, and where its console
// transcript and diagnostics go. The passes each take the parts they
// need; a session lives as long as its run.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "database/database.h"
#include "database/input_file.h"
#include "diagnostics/diagnostics.h"
#include "rules/schedule.h"
#include "text/console_texts.h"

struct Session {
  // A session over the input at `input_path`, with an empty database.
  Session(std::ostream& console, std::ostream& errors, std::string input_path)
      : console(console), diagnostics(console, errors), input(std::move(input_path)) {
    diagnostics.set_input(input.path());
  }

  Database db{console_text::kDatabaseName};
  std::ostream& console;
  Diagnostics diagnostics;
  InputFile input;
  // How the passes read the rules: plainly, or with --recursive.
  RuleSemantics semantics = RuleSemantics::plain;
  // Writes out the process's standard output and returns its failure as a
  // whole message (empty for none), the first time only: later calls return
  // an empty text.
  std::function<std::string()> finish_console;
};
