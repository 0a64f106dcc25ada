// The database of one run: its stored and derived tables, the input file that
// every pass reads afresh, and the dependency graph of the rules. Each pass of
// the run is one operation here; tables are owned by the database and looked
// up by name, the first of a name winning.
#pragma once

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/diagnostics.h"
#include "graph/graph.h"
#include "table/table.h"
#include "text/line_reader.h"

struct RuleLine;
struct DerivedTables;

class Database {
 public:
  // An empty database; console texts go to `console`, diagnostics to `errors`.
  explicit Database(std::string name, std::ostream& console = std::cout,
                    std::ostream& errors = std::cerr);

  std::string get_name() const { return name; }
  // The input file that every pass reads.
  void set_file(std::string path);
  // The first table with exactly this name, or null.
  Table* find_table(const std::string& table_name) const;
  // The tables in the order they were added: stored ones first.
  const std::vector<std::unique_ptr<Table>>& get_tables() const { return tables; }
  const Graph& get_graph() const { return graph; }

  // Loads the stored tables that follow the rule section.
  void fill_table();
  // Dumps every table to the console between two banners.
  void print();
  // Builds the dependency graph from the rule section.
  void fill_Graph();
  // Evaluates the rules in dependency order and adds the derived tables.
  void datalog();
  // Writes the rule section and every table to the file `path`.
  void print_to_file(const std::string& path);
  // Turns one rule into its table, printed between banners; nothing when the
  // rule cannot be evaluated (the reason is reported).
  std::optional<Table> evaluate_rule(const RuleLine& rule);

  // Where the passes report bad input and failed file operations.
  Diagnostics& get_diagnostics() { return diagnostics; }
  // 0 when every pass read its input and wrote its output, 1 otherwise.
  int exit_status() const { return diagnostics.failed() ? 1 : 0; }

 private:
  bool open_input(const char* console_message);
  void add_table(std::unique_ptr<Table> table);
  void load_table(const std::string& header_line);
  void skip_hidden_rows(const std::string& table_name);
  bool fit_data_line(std::vector<std::string_view>& cells, int32_t width, const std::string& table_name);
  std::vector<std::string> read_rule_section();
  std::vector<RuleLine> read_rules();
  std::optional<Table> atom_table(const RuleLine& rule, const std::string& atom, bool& usable,
                                  bool& holds);
  void evaluate_in_graph_order(DerivedTables& derived);
  void store_result(const RuleLine& rule, DerivedTables& derived);
  void report_cycle();
  void report_rows_cut_off(const RuleLine& rule, const Table& result);
  std::optional<Table> join_and_project(const RuleLine& rule, std::vector<Table>& tables_of_rule);

  std::string name;
  std::vector<std::unique_ptr<Table>> tables;
  std::unordered_map<std::string, Table*> first_by_name;
  LineReader in;
  std::string file_name;
  Graph graph;
  std::ostream& console;
  Diagnostics diagnostics;
};
