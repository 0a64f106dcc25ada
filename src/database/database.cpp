#include "database/database.h"

Database::Database(std::string name, std::ostream& console, std::ostream& errors)
    : name(std::move(name)), console(console), diagnostics(console, errors) {}

void Database::set_file(std::string path) {
  file_name = std::move(path);
  diagnostics.set_input(file_name);
}

Table* Database::find_table(const std::string& table_name) const {
  auto found = first_by_name.find(table_name);
  return found == first_by_name.end() ? nullptr : found->second;
}

void Database::add_table(std::unique_ptr<Table> table) {
  first_by_name.emplace(table->get_name(), table.get());
  tables.push_back(std::move(table));
}

// Opens the input for one pass; on failure writes the pass's console message
// and reports the reason once.
bool Database::open_input(const char* console_message) {
  if (in.open(file_name)) return true;
  console << console_message;
  diagnostics.file_error(file_name, "cannot open input file", in.error());
  return false;
}

void Database::print() {
  console << "\n ###---- ADATBAZIS KIIRASA ----###\n";
  for (const auto& table : tables) {
    console << '\n';
    table->print(console);
    console << '\n';
    console.flush();
  }
  console << "\n ###---- ----------------- ----###\n";
}
