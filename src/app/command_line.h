// What the command line asks for: a run over INPUT into OUTPUT, the help or
// the version, or nothing but the usage when it cannot be understood. The
// count of arguments decides; arguments after OUTPUT are not examined.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
  enum class Action { run, help, version, usage_error };
  Action action = Action::usage_error;
  std::string input;
  std::string output;
};

// Reads the arguments after the program's name.
CommandLine read_command_line(const std::vector<std::string>& arguments);
// The text of --help.
std::string help_text();
