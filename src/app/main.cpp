// The command line: datalog INPUT OUTPUT runs every pass of the database once,
// in order, and exits 0 when the input was read and the output written.

#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "database/database.h"

namespace {

const char kUsage[] = "usage: datalog INPUT OUTPUT";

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

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage << "\nEvaluates the rules at the top of INPUT over the tables below them\n"
                           "and writes the rules and every table to OUTPUT.\n";
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "datalog " << DATALOG_VERSION << '\n';
    return 0;
  }
  if (argc < 3) {
    std::cerr << kUsage << '\n';
    return 2;
  }
  try {
    return run(argv[1], argv[2]);
  } catch (const std::exception& failure) {
    std::cout.flush();
    std::cerr << "datalog: error: " << failure.what() << '\n';
  }
  return 1;
}
