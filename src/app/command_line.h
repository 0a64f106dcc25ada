// What the command line asks for: a run over INPUT into OUTPUT with its
// options, the picture of INPUT's rules (--graph INPUT), the SQL script of
// the run (--sql INPUT), the help or the version, or nothing but the usage
// when it cannot be understood. Options
// (the table in command_line.cpp) may stand anywhere before "--", which makes
// every later argument an operand; "-" is an operand, standard input as
// INPUT. Operands after OUTPUT are set aside; the picture and the script take
// INPUT alone.
#pragma once

#include <string>
#include <vector>

#include "sql/sql_script_options.h"

struct CommandLine {
  enum class Action { run, graph, sql, help, version, usage_error };
  Action action = Action::usage_error;
  std::string input;
  std::string output;  // empty for the picture and the script
  // What the script leaves out, and for which engine.
  SqlScriptOptions sql;
  // No console transcript: standard output stays empty.
  bool quiet = false;
  // The rules are recursive Datalog (the run, the picture and the script).
  bool recursive = false;
  // The progress line of a long run: on a terminal only, always, or never.
  enum class Progress { on_terminal, always, never };
  Progress progress = Progress::on_terminal;
  // The operands after OUTPUT, which nothing reads.
  std::vector<std::string> ignored;
  // For a usage error, what is wrong.
  std::string problem;
};

// Reads the arguments after the program's name.
CommandLine read_command_line(const std::vector<std::string>& arguments);
// The text of --help: the usage, both operands and every option.
std::string help_text();
