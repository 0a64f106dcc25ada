// The command line: datalog INPUT OUTPUT runs every pass of the database once,
// in order, and exits 0 when the input was read and the output written.
// datalog --sql INPUT writes, instead, the SQL script that reproduces the run.

#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "database/database.h"
#include "evaluation/sql_script.h"

namespace {

const char kUsage[] = "usage: datalog INPUT OUTPUT";
const char kSqlUsage[] = "       datalog --sql[=DIALECT] [--sql-rules-only] INPUT";

int run(const std::string& input, const std::string& output) {
  Database db("Adatbazisom");
  std::cout << db.get_name() << '\n';
  std::cout.flush();
  db.set_file(input);
  db.fill_table();
  db.print();
  db.fill_Graph();
  db.datalog();
  db.print_to_file(output);
  std::cout.flush();
  return db.exit_status();
}

// Reads the input and the rules as a run does, with no console, and writes
// the script to stdout.
int run_sql(const std::string& input, const SqlScriptOptions& options) {
  std::ostream no_console(nullptr);
  Database db("Adatbazisom", no_console);
  db.set_file(input);
  db.fill_table();
  db.fill_Graph();
  if (!write_sql_script(db, input, options, std::cout)) return 1;
  return db.exit_status();
}

int usage_error(const std::string& problem) {
  if (!problem.empty()) std::cerr << "datalog: " << problem << '\n';
  std::cerr << kUsage << '\n' << kSqlUsage << '\n';
  return 2;
}

void print_help() {
  std::cout << kUsage << '\n'
            << kSqlUsage
            << "\nEvaluates the rules at the top of INPUT over the tables below them\n"
               "and writes the rules and every table to OUTPUT.\n"
               "\n"
               "  --sql[=DIALECT]    write to stdout an SQL script that does the same run and\n"
               "                     prints what OUTPUT would hold; DIALECT is sqlite,\n"
               "                     postgresql or duckdb (default: portable SQL)\n"
               "  --sql-rules-only   with --sql, leave out the stored tables' rows: they\n"
               "                     sit in the engine already\n"
               "  -h, --help         this text\n"
               "  --version          the version\n";
}

// datalog --sql[=DIALECT] [--sql-rules-only] INPUT, in any order.
int sql_command(const std::vector<std::string>& args) {
  SqlScriptOptions options;
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    if (arg.rfind("--sql=", 0) == 0 || arg == "--sql") {
      const std::optional<SqlDialect> dialect = sql_dialect_named(arg.size() > 5 ? arg.substr(6) : "");
      if (!dialect || arg == "--sql=") return usage_error("unknown SQL dialect '" + arg.substr(6) + "'");
      options.dialect = *dialect;
    } else if (arg == "--sql-rules-only") {
      options.rules_only = true;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 1) return usage_error("--sql takes one INPUT");
  return run_sql(operands[0], options);
}

bool has_sql_option(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    if (std::strncmp(argv[k], "--sql", 5) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    print_help();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "datalog " << DATALOG_VERSION << '\n';
    return 0;
  }
  try {
    if (has_sql_option(argc, argv)) return sql_command(std::vector<std::string>(argv + 1, argv + argc));
    if (argc < 3) {
      std::cerr << kUsage << '\n';
      return 2;
    }
    return run(argv[1], argv[2]);
  } catch (const std::exception& failure) {
    std::cout.flush();
    std::cerr << "datalog: error: " << failure.what() << '\n';
  }
  return 1;
}
