// The database of one run: its stored and derived tables, the input file and
// what the passes keep of it, the dependency graph of the rules, and where the
// run's console transcript and diagnostics go. Each pass of a run is one
// operation here; tables are owned by the database and looked up by name, the
// first of a name winning. The input is read once, by the loader, which keeps
// the rule section's lines for every later pass: a pipe, a FIFO or a file that
// changes meanwhile gives every pass the same bytes.
#pragma once

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/diagnostics.h"
#include "graph/graph.h"
#include "table/table.h"
#include "text/line_reader.h"

class Database {
 public:
  // An empty database; console texts go to `console`, diagnostics to `errors`.
  explicit Database(std::string name, std::ostream& console = std::cout,
                    std::ostream& errors = std::cerr);

  std::string get_name() const { return name; }
  // The input file that the passes read; "-" is standard input.
  void set_file(std::string path);
  // The first table with exactly this name, or null.
  Table* find_table(const std::string& table_name) const;
  // The table name nearest to `table_name` within two edits (that keep a byte
  // of it, or change only its case), the first of the nearest; empty when
  // there is none, or when the searches of the run have cost more than
  // `kSimilarNameBytes`: one for each table looked at, and the bytes of both
  // names for each pair compared.
  std::string similar_table_name(const std::string& table_name);
  static constexpr int64_t kSimilarNameBytes = int64_t{1} << 28;
  // The names of the tables the database holds.
  std::unordered_set<std::string> table_names() const;
  // Appends a table, after the stored ones and every table added before.
  void add_table(std::unique_ptr<Table> table);
  // Removes a table that the database holds; the others keep their order.
  void remove_table(const Table* table);
  // The tables in the order they were added: stored ones first.
  const std::vector<std::unique_ptr<Table>>& get_tables() const { return tables; }
  Graph& get_graph() { return graph; }
  const Graph& get_graph() const { return graph; }
  // Where the console transcript goes.
  std::ostream& get_console() { return console; }
  // Where every diagnostic of the run goes.
  Diagnostics& get_diagnostics() { return diagnostics; }

  // The lines of the rule section, as the loader read them (read now when no
  // pass has read the input yet); null when the input could not be opened,
  // which is reported (and `console_text`, when given, written to the
  // console).
  const std::vector<std::string>* read_rule_section(const char* console_text);

  // Loads the stored tables that follow the rule section, and keeps the
  // rule section's lines.
  void fill_table();
  // Loads only the stored tables' names and column names: their data lines
  // are read past, neither stored nor checked.
  void fill_table_headers();
  // Dumps every table to the console between two banners.
  void print();
  // Builds the dependency graph from the rule section.
  void fill_Graph();
  // Evaluates the rules in dependency order and adds the derived tables.
  void datalog();
  // Writes the rule section and every table to the file `path`.
  void print_to_file(const std::string& path);

  // Where the loader met texts that not every SQL script can write as they
  // are (text/script_bytes.h): the header line of each stored table, and the
  // first line of a stored row whose cells hold a byte that is no script
  // byte, and of one that is no UTF-8 (0 for none).
  struct StoredTextLines {
    std::vector<int> headers;
    int first_escaped_row = 0;
    int first_non_utf8_row = 0;
  };
  const StoredTextLines& stored_text_lines() const { return text_lines; }

  // 0 when every pass read its input and wrote its output, 1 otherwise.
  int exit_status() const { return diagnostics.failed() ? 1 : 0; }

 private:
  bool open_input();
  void report_unreadable_input(const char* console_text);
  void load_stored_tables(bool with_rows);
  void load_tables(bool with_rows);
  bool may_replace(const std::string& path);

  std::string name;
  std::vector<std::unique_ptr<Table>> tables;
  std::unordered_map<std::string, Table*> first_by_name;
  LineReader in;
  std::string file_name;
  // Some pass has opened the input, or tried to.
  bool input_tried = false;
  // The rule section's lines, once a pass could open the input.
  std::optional<std::vector<std::string>> rule_section;
  // The loader read the whole input, without a failed read or running out
  // of memory: only then may an output replace anything.
  bool input_whole = false;
  // The input lines the loader skipped as errors, which a copy of the
  // tables lacks.
  int64_t skipped_lines = 0;
  // The file the loader read, to tell when the output would replace it.
  std::optional<FileIdentity> input_identity;
  StoredTextLines text_lines;
  Graph graph;
  int64_t similar_name_cost = 0;
  std::ostream& console;
  Diagnostics diagnostics;
};
