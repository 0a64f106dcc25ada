#include "app/command_line.h"

#include <algorithm>

#include "database/messages.h"

namespace {

// What the options set, before the operands decide the action.
struct Requests {
  bool help = false;
  bool version = false;
  bool quiet = false;
  bool graph = false;
};

// One option: its names, its lines in --help, and what it sets. A new option
// is one more entry here.
struct Option {
  const char* short_name;  // "-q", or null
  const char* long_name;   // "--quiet"
  const char* description;
  void (*apply)(Requests&);
};

constexpr Option kOptions[] = {
    {"-h", "--help", "print this help and exit", [](Requests& r) { r.help = true; }},
    {nullptr, "--version", "print the version and exit", [](Requests& r) { r.version = true; }},
    {"-q", "--quiet", "write no console transcript to standard output\n(diagnostics still go to standard error)",
     [](Requests& r) { r.quiet = true; }},
    {nullptr, "--graph",
     "write the dependency graph of INPUT's rules to standard\n"
     "output in Graphviz's DOT language instead, each rule head\n"
     "with its step in the evaluation order; nothing is evaluated\n"
     "and there is no OUTPUT:\n"
     "  datalog --graph INPUT | dot -Tpng -o rules.png",
     [](Requests& r) { r.graph = true; }},
};

const Option* find_option(const std::string& argument) {
  for (const Option& option : kOptions) {
    if ((option.short_name && argument == option.short_name) || argument == option.long_name) return &option;
  }
  return nullptr;
}

bool is_option(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// The action once every argument is read: a help or version request wins
// over the operands, a wrong option over everything.
CommandLine::Action action_of(const Requests& requests, const CommandLine& command, size_t operands) {
  if (!command.problem.empty()) return CommandLine::Action::usage_error;
  if (requests.help) return CommandLine::Action::help;
  if (requests.version) return CommandLine::Action::version;
  // The picture reads INPUT only: an OUTPUT given with it would be a file
  // the user expects written.
  if (requests.graph) return operands != 1 ? CommandLine::Action::usage_error : CommandLine::Action::graph;
  if (operands < 2) return CommandLine::Action::usage_error;
  return CommandLine::Action::run;
}

// Gives the operands their places: INPUT, OUTPUT, then those that nothing
// reads.
void place_operands(const std::vector<std::string>& operands, CommandLine& command) {
  if (operands.size() >= 1) command.input = operands[0];
  if (operands.size() >= 2) command.output = operands[1];
  if (operands.size() > 2) command.ignored.assign(operands.begin() + 2, operands.end());
  if (command.output == "-" && command.problem.empty()) command.problem = message::output_is_dash();
}

// The help's entry for `names`: the description's lines beside them.
std::string help_entry(const std::string& names, const std::string& description) {
  constexpr size_t kColumn = 16;
  std::string entry;
  std::string left = names;
  for (size_t start = 0; start <= description.size();) {
    const size_t end = std::min(description.find('\n', start), description.size());
    entry += "  " + left + std::string(kColumn - std::min(left.size(), kColumn - 1), ' ') +
             description.substr(start, end - start) + "\n";
    left.clear();
    start = end + 1;
  }
  return entry;
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& arguments) {
  CommandLine command;
  Requests requests;
  std::vector<std::string> operands;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (options_ended || !is_option(argument)) {
      operands.push_back(argument);
    } else if (const Option* option = find_option(argument)) {
      option->apply(requests);
    } else if (command.problem.empty()) {
      command.problem = message::unknown_option(argument);
    }
  }
  place_operands(operands, command);
  command.quiet = requests.quiet;
  command.action = action_of(requests, command, operands.size());
  return command;
}

std::string help_text() {
  std::string text = message::usage() +
                     "\nEvaluates the rules at the top of INPUT over the tables below them\n"
                     "and writes the rules and every table to OUTPUT.\n\n";
  text += help_entry("INPUT", "the rules, an empty line, then the stored tables;\n- reads standard input");
  text += help_entry("OUTPUT",
                     "the file to create or replace; it is replaced only by a whole\n"
                     "output, which keeps its permission bits (through a symbolic\n"
                     "link, the file the link leads to); it is not written when the\n"
                     "input cannot be read, nor over the input file itself when\n"
                     "input lines were skipped as errors");
  text += "\nOptions, anywhere before --:\n";
  for (const Option& option : kOptions) {
    const std::string names = option.short_name ? std::string(option.short_name) + ", " + option.long_name
                                                : std::string("    ") + option.long_name;
    text += help_entry(names, option.description);
  }
  text += help_entry("--", "end the options: every argument after it is an operand");
  return text;
}
