#include "app/command_line.h"

#include "database/messages.h"

namespace {

// --sql[=DIALECT] and --sql-rules-only, in any order, then INPUT.
CommandLine read_sql_options(const std::vector<std::string>& arguments) {
  CommandLine command;
  command.action = CommandLine::Action::sql;
  size_t k = 0;
  for (; k < arguments.size() && arguments[k].rfind("--sql", 0) == 0; ++k) {
    const std::string& option = arguments[k];
    if (option == "--sql-rules-only") {
      command.sql.rules_only = true;
    } else if (option == "--sql" || option.rfind("--sql=", 0) == 0) {
      const std::optional<SqlDialect> dialect =
          option == "--sql" ? SqlDialect::portable : sql_dialect_named(option.substr(6));
      if (!dialect) return {};
      command.sql.dialect = *dialect;
    } else {
      return {};
    }
  }
  if (k + 1 != arguments.size()) return {};
  command.input = arguments[k];
  return command;
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& arguments) {
  CommandLine command;
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    command.action = CommandLine::Action::help;
  } else if (arguments.size() == 1 && arguments[0] == "--version") {
    command.action = CommandLine::Action::version;
  } else if (!arguments.empty() && arguments[0].rfind("--sql", 0) == 0) {
    command = read_sql_options(arguments);
  } else if (!arguments.empty() && arguments[0] == "--graph") {
    if (arguments.size() == 2) command = {CommandLine::Action::graph, arguments[1], {}, {}};
  } else if (arguments.size() >= 2) {
    command = {CommandLine::Action::run, arguments[0], arguments[1], {}};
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
         "    datalog --graph INPUT | dot -Tpng -o rules.png\n"
         "\n"
         "--sql INPUT writes to stdout an SQL script that does the same run: run by\n"
         "sqlite3 or psql, it builds every table and prints what OUTPUT would hold.\n"
         "--sql=DIALECT writes it for one engine (sqlite, postgresql or duckdb), where\n"
         "the engines differ; --sql-rules-only leaves out the stored tables' rows,\n"
         "for tables that sit in the engine already:\n"
         "    datalog --sql=postgresql INPUT | psql -X -q -A -t\n";
}
