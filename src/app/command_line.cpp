#include "app/command_line.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "diagnostics/input_messages.h"
#include "text/nearest_name.h"

namespace {

// What the options set, before the operands decide the action.
struct Requests {
  bool help = false;
  bool version = false;
  bool quiet = false;
  bool graph = false;
  bool sql = false;
  bool recursive = false;
  CommandLine::Progress progress = CommandLine::Progress::on_terminal;
  const char* sql_option = nullptr;  // the first option that asked for the script
  SqlScriptOptions sql_options;
  std::string problem;  // a value the option cannot take
};

// One option: its names, its lines in --help, and what it sets. A new option
// is one more entry here. An option with a value name also takes
// "--name=VALUE", and gets VALUE (empty without one).
struct Option {
  const char* short_name;  // "-q", or null
  const char* long_name;   // "--quiet"
  const char* value_name;  // "DIALECT", or null
  const char* description;
  void (*apply)(Requests&, const std::string& value);
};

void request_sql(Requests& r, const std::string& dialect) {
  r.sql = true;
  if (!r.sql_option) r.sql_option = "--sql";
  if (dialect.empty()) return;
  if (const std::optional<SqlDialect> named = sql_dialect_named(dialect)) {
    r.sql_options.dialect = *named;
  } else if (r.problem.empty()) {
    r.problem = message::unknown_dialect(dialect);
  }
}

constexpr Option kOptions[] = {
    {"-h", "--help", nullptr, "print this help and exit", [](Requests& r, const std::string&) { r.help = true; }},
    {nullptr, "--version", nullptr, "print the version and exit",
     [](Requests& r, const std::string&) { r.version = true; }},
    {"-q", "--quiet", nullptr,
     "write no console transcript to standard output\n(diagnostics still go to standard error)",
     [](Requests& r, const std::string&) { r.quiet = true; }},
    {nullptr, "--recursive", nullptr,
     "evaluate the rules as recursive Datalog: a body atom reads\n"
     "every rule that derives its table, whatever its variables\n"
     "are called; rules that reach each other are evaluated until\n"
     "no rule adds a row (a transitive closure, say), and their\n"
     "tables are sets sorted by the whole row; a result has the\n"
     "head's variables in the head's order",
     [](Requests& r, const std::string&) { r.recursive = true; }},
    {nullptr, "--progress", nullptr,
     "show the progress line of a long run on standard error even\n"
     "when it is no terminal (by default it is shown on a terminal\n"
     "only, once a run has worked for two seconds)",
     [](Requests& r, const std::string&) { r.progress = CommandLine::Progress::always; }},
    {nullptr, "--no-progress", nullptr, "never show the progress line",
     [](Requests& r, const std::string&) { r.progress = CommandLine::Progress::never; }},
    {nullptr, "--graph", nullptr,
     "write the dependency graph of INPUT's rules to standard\n"
     "output in Graphviz's DOT language instead, each rule head\n"
     "with its step in the evaluation order; nothing is evaluated\n"
     "and there is no OUTPUT:\n"
     "  datalog --graph INPUT | dot -Tpng -o rules.png",
     [](Requests& r, const std::string&) { r.graph = true; }},
    {nullptr, "--sql", "DIALECT",
     "write to standard output an SQL script that does the run\n"
     "instead: run by sqlite3 or psql, it builds every table and\n"
     "prints what OUTPUT would hold; there is no OUTPUT. DIALECT\n"
     "(sqlite, postgresql or duckdb) writes it for one engine,\n"
     "where the engines differ:\n"
     "  datalog --sql=postgresql INPUT | psql -X -q -A -t",
     request_sql},
    {nullptr, "--sql-rules-only", "DIALECT",
     "the same, without the stored tables' rows, for tables that\n"
     "sit in the engine already; DIALECT as for --sql",
     [](Requests& r, const std::string& dialect) {
       if (!r.sql_option) r.sql_option = "--sql-rules-only";
       request_sql(r, dialect);
       r.sql_options.rules_only = true;
     }},
};

const Option* find_option(const std::string& argument, std::string& value) {
  for (const Option& option : kOptions) {
    if ((option.short_name && argument == option.short_name) || argument == option.long_name) return &option;
    const std::string with_value = std::string(option.long_name) + "=";
    if (option.value_name && argument.size() > with_value.size() && argument.rfind(with_value, 0) == 0) {
      value = argument.substr(with_value.size());
      return &option;
    }
  }
  return nullptr;
}

bool is_option(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// The long option that an unknown `argument` probably meant: the nearest
// within two edits, as for table names, compared without a "=VALUE" and
// without the dashes keeping it close to every name; empty for none.
std::string nearest_option(const std::string& argument) {
  const std::string name = argument.substr(0, argument.find('='));
  const std::string_view bare = std::string_view(name).substr(std::min(name.find_first_not_of('-'), name.size()));
  NearestName search(name);
  for (const Option& option : kOptions) {
    const int distance = search.distance_to(option.long_name);
    // An exact name lacks only its value.
    if (distance > 0 && keeps_a_byte(distance, bare.size(), std::strlen(option.long_name) - 2)) {
      search.offer(option.long_name, distance);
    }
  }
  return search.nearest();
}

// What is wrong with the operands for the action asked for, or an empty
// string. The picture and the script read INPUT only: an OUTPUT given with
// them would be a file the user expects written.
std::string operand_problem(const Requests& requests, const std::vector<std::string>& operands) {
  if (requests.graph && requests.sql) return message::graph_with_sql();
  const bool view = requests.graph || requests.sql;
  if (operands.empty()) return message::missing_operands(view ? "INPUT" : "INPUT and OUTPUT");
  if (!view) return operands.size() < 2 ? message::missing_operands("OUTPUT") : "";
  if (operands.size() == 1) return "";
  if (requests.graph) return message::view_takes_no_output("--graph");
  // "--sql postgresql": the dialect meant as the option's value.
  if (operands.size() == 2 && sql_dialect_named(operands[0])) return message::dialect_as_operand(operands[0]);
  return message::view_takes_no_output(requests.sql_option);
}

// The action once every argument is read: a wrong option wins over
// everything, then a help or version request over the operands.
CommandLine::Action action_of(const Requests& requests, const CommandLine& command) {
  if (!command.problem.empty()) return CommandLine::Action::usage_error;
  if (requests.help) return CommandLine::Action::help;
  if (requests.version) return CommandLine::Action::version;
  if (requests.graph) return CommandLine::Action::graph;
  if (requests.sql) return CommandLine::Action::sql;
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
  // Names too long for the column stand on a line of their own.
  if (left.size() >= kColumn - 1) {
    entry = "  " + left + "\n";
    left.clear();
  }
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
    } else if (std::string value; const Option* option = find_option(argument, value)) {
      option->apply(requests, value);
    } else if (command.problem.empty()) {
      command.problem = message::unknown_option(argument, nearest_option(argument));
    }
  }
  if (command.problem.empty()) command.problem = requests.problem;
  place_operands(operands, command);
  command.quiet = requests.quiet;
  command.recursive = requests.recursive;
  command.progress = requests.progress;
  command.sql = requests.sql_options;
  if (command.problem.empty() && !requests.help && !requests.version) {
    command.problem = operand_problem(requests, operands);
  }
  command.action = action_of(requests, command);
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
                     "input cannot be read, nor over the input file itself after a\n"
                     "run with errors or when saving would change input lines");
  text += "\nOptions, anywhere before --:\n";
  for (const Option& option : kOptions) {
    std::string names = option.short_name ? std::string(option.short_name) + ", " + option.long_name
                                          : std::string("    ") + option.long_name;
    if (option.value_name) names += std::string("[=") + option.value_name + "]";
    text += help_entry(names, option.description);
  }
  text += help_entry("--", "end the options: every argument after it is an operand");
  return text;
}
