#include "app/command_line.h"

#include "database/messages.h"

CommandLine read_command_line(const std::vector<std::string>& arguments) {
  CommandLine command;
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    command.action = CommandLine::Action::help;
  } else if (arguments.size() == 1 && arguments[0] == "--version") {
    command.action = CommandLine::Action::version;
  } else if (!arguments.empty() && arguments[0] == "--graph") {
    if (arguments.size() == 2) command = {CommandLine::Action::graph, arguments[1], {}};
  } else if (arguments.size() >= 2) {
    command = {CommandLine::Action::run, arguments[0], arguments[1]};
  }
  return command;
}

std::string help_text() {
  return message::usage() +
         "\nEvaluates the rules at the top of INPUT over the tables below them\n"
         "and writes the rules and every table to OUTPUT.\n"
         "\n"
         "--graph INPUT writes the dependency graph of the rules to stdout in\n"
         "Graphviz's DOT language instead, with each rule head's step in the\n"
         "evaluation order; nothing is evaluated and no file is written:\n"
         "    datalog --graph INPUT | dot -Tpng -o rules.png\n";
}
