// What the command line asks for: a run over INPUT into OUTPUT, the picture
// of INPUT's rules (--graph INPUT), the SQL script of the run (--sql INPUT,
// with its options before INPUT), the help or the version, or nothing but
// the usage when it cannot be understood. A first argument --graph or --sql
// and the count of arguments decide; arguments after OUTPUT are not examined.
#pragma once

#include <string>
#include <vector>

#include "evaluation/sql_script.h"

struct CommandLine {
  enum class Action { run, graph, sql, help, version, usage_error };
  Action action = Action::usage_error;
  std::string input;
  std::string output;  // empty for the picture and the script
  SqlScriptOptions sql;
};

// Reads the arguments after the program's name.
CommandLine read_command_line(const std::vector<std::string>& arguments);
// The text of --help.
std::string help_text();
