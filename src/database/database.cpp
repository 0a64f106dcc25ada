#include "database/database.h"

#include <algorithm>
#include <cctype>

#include "database/loader.h"
#include "database/saving.h"
#include "text/console_texts.h"
#include "text/nearest_name.h"

Table* Database::find_table(std::string_view table_name) const {
  auto found = first_by_name.find(table_name);
  return found == first_by_name.end() ? nullptr : found->second;
}

TextSet Database::table_names() const {
  TextSet names;
  for (const auto& [name, table] : first_by_name) names.insert(name);
  return names;
}

namespace {

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string Database::similar_table_name(const std::string& table_name, SearchBudget& budget) const {
  // Each search looks at every table's name and compares the bytes of those
  // within reach; the budget bounds what all the missing tables of a run
  // cost together, however long their names.
  if (!budget.spend(static_cast<int64_t>(tables.size()))) return {};
  NearestName search(table_name);
  for (const auto& table : tables) {
    const std::string& name = table->get_name();
    if (search.out_of_reach(name)) continue;
    if (!budget.spend(static_cast<int64_t>(table_name.size() + name.size()))) return {};
    const int distance = search.distance_to(name);
    // A name rewritten whole is a hint all the same when only its case differs.
    if (keeps_a_byte(distance, table_name.size(), name.size()) || equal_ignoring_case(table_name, name)) {
      search.offer(name, distance);
    }
  }
  return search.nearest();
}

// Either both the list and the index take the table, or neither does: a run
// that runs out of memory here goes on with the tables it has.
void Database::add_table(std::unique_ptr<Table> table) {
  Table* added = table.get();
  tables.push_back(std::move(table));
  try {
    first_by_name.emplace(added->get_name(), added);
  } catch (...) {
    tables.pop_back();
    throw;
  }
}

void Database::remove_table(const Table* table) {
  const auto found = first_by_name.find(table->get_name());
  if (found != first_by_name.end() && found->second == table) first_by_name.erase(found);
  std::erase_if(tables, [table](const std::unique_ptr<Table>& held) { return held.get() == table; });
}

void Database::fill_table(InputFile& input, std::ostream& console, Diagnostics& diagnostics) {
  load_stored_tables(*this, input, console, diagnostics, TableContents::rows);
}

void Database::fill_table_headers(InputFile& input, std::ostream& console, Diagnostics& diagnostics) {
  load_stored_tables(*this, input, console, diagnostics, TableContents::headers);
}

void Database::print(std::ostream& console) const {
  console << console_text::kDumpStart;
  for (const auto& table : tables) {
    console << '\n';
    table->print(console);
    console << '\n';
    console.flush();
  }
  console << console_text::kDumpEnd;
}

void Database::print_to_file(const InputFile& input, const std::string& path, std::ostream& console,
                             Diagnostics& diagnostics) const {
  save_database(*this, input, path, console, diagnostics);
}
