// The catalog of one run: its stored and derived tables, in the order they
// were added (stored ones first), looked up by name, the first of a name
// winning. Tables are owned by the catalog and only ever added. The passes
// that the database is known by (loading, printing, saving) are thin members
// here; the input they read and where they report are given to each.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "database/input_file.h"
#include "diagnostics/diagnostics.h"
#include "table/table.h"
#include "text/text_hash.h"

class Database {
 public:
  // An empty database.
  explicit Database(std::string name) : name(std::move(name)) {}

  std::string get_name() const { return name; }
  // The first table with exactly this name, or null.
  Table* find_table(std::string_view table_name) const;
  // The table name nearest to `table_name` within two edits (that keep a byte
  // of it, or change only its case), the first of the nearest; empty when
  // there is none, or when `budget` is spent: the search costs one for each
  // table looked at, and the bytes of both names for each pair compared.
  std::string similar_table_name(const std::string& table_name, SearchBudget& budget) const;
  // The names of the tables the database holds.
  TextSet table_names() const;
  // Appends a table, after the stored ones and every table added before.
  void add_table(std::unique_ptr<Table> table);
  // Removes a table that the database holds; the others keep their order.
  void remove_table(const Table* table);
  // The tables in the order they were added: stored ones first.
  const std::vector<std::unique_ptr<Table>>& get_tables() const { return tables; }

  // Loads the stored tables that follow the rule section of `input`, which
  // keeps the rule section's lines.
  void fill_table(InputFile& input, std::ostream& console, Diagnostics& diagnostics);
  // Loads only the stored tables' names and column names: their data lines
  // are read past, neither stored nor checked.
  void fill_table_headers(InputFile& input, std::ostream& console, Diagnostics& diagnostics);
  // Dumps every table to the console between two banners.
  void print(std::ostream& console) const;
  // Writes the rule section of `input` and every table to the file `path`.
  void print_to_file(const InputFile& input, const std::string& path, std::ostream& console,
                     Diagnostics& diagnostics) const;

 private:
  std::string name;
  std::vector<std::unique_ptr<Table>> tables;
  TextMap<Table*> first_by_name;
};
