#include "evaluation/derived_tables.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include "diagnostics/evaluation_messages.h"

namespace {

// Merges a later result into the table that rules derived under its name;
// when the merge fails part way, the table keeps the rows it had.
void merge_result(Diagnostics& diagnostics, const RuleLine& rule, Table& existing, const Table& ready,
                  DerivedTables& derived, bool new_rows) {
  Matrix& grid = existing.get_matrix();
  const int32_t have = grid.get_y();
  const int32_t got = ready.get_matrix().get_y();
  if (have != got && !derived.as_sets) {
    diagnostics.warning(rule.line, message::merge_width_differs(std::string(rule.text()), got, ready.get_name(), have));
  }
  RowSet& rows = derived.rows_of(existing);
  const int32_t visible = grid.visible_end();
  const int32_t capacity = grid.get_x();
  try {
    if (derived.as_sets && new_rows) {
      existing.merge_new(ready, rows);
    } else if (derived.as_sets) {
      existing.merge_distinct(ready, rows);
    } else {
      existing.merge(ready, rows);
    }
  } catch (...) {
    grid.truncate_rows(visible);
    grid.set_x(capacity);
    derived.rows.erase(&existing);  // it may hold rows that are gone
    throw;
  }
}

// Adds a first result to the database and to the derived tables, or (when
// memory runs out on the way) to neither.
void add_result(Database& db, const RuleLine& rule, Table ready, DerivedTables& derived) {
  const std::string name = ready.get_name();
  derived.new_tables.push_back(nullptr);
  try {
    derived.first_lines.push_back(rule.line);
    auto table = std::make_unique<Table>(std::move(ready));
    derived.new_tables.back() = table.get();
    derived.names.insert(name);
    db.add_table(std::move(table));
  } catch (...) {
    derived.new_tables.pop_back();
    derived.first_lines.resize(derived.new_tables.size());
    derived.names.erase(name);
    throw;
  }
}

}  // namespace

int DerivedTables::first_line(const Table* table) const {
  const auto found = std::find(new_tables.begin(), new_tables.end(), table);
  return found == new_tables.end() ? 0 : first_lines[static_cast<size_t>(found - new_tables.begin())];
}

void DerivedTables::forget(const Table* table) {
  const auto found = std::find(new_tables.begin(), new_tables.end(), table);
  if (found != new_tables.end()) {
    first_lines.erase(first_lines.begin() + (found - new_tables.begin()));
    new_tables.erase(found);
  }
  names.erase(table->get_name());
  rows.erase(table);
  sets.erase(table);
}

bool store_result(Database& db, Diagnostics& diagnostics, const RuleLine& rule, Table ready, DerivedTables& derived,
                  bool new_rows) {
  const std::string ready_name = ready.get_name();
  // Its table was reported left out already.
  if (derived.left_out.count(ready_name)) return false;
  Table* existing = db.find_table(ready_name);
  if (existing && !derived.names.count(ready_name)) {
    diagnostics.warning(rule.line, message::result_names_stored_table(ready_name));
    return false;
  }
  if (!fits_derived_width(db, diagnostics, rule, ready_name, ready.get_matrix().get_y(), derived)) return false;
  if (existing) {
    merge_result(diagnostics, rule, *existing, ready, derived, new_rows);
  } else {
    add_result(db, rule, derived.as_sets ? ready.distinct() : std::move(ready), derived);
  }
  return true;
}

bool fits_derived_width(const Database& db, Diagnostics& diagnostics, const RuleLine& rule, const std::string& table,
                        int32_t width, const DerivedTables& derived) {
  const Table* existing = db.find_table(table);
  if (!derived.as_sets || !existing || !derived.names.count(table)) return true;
  const int32_t have = existing->get_matrix().get_y();
  if (have == width) return true;
  // The head begins the line.
  diagnostics.error(rule.line, 1, message::result_width_differs(width, table, have));
  return false;
}

void report_limit(Diagnostics& diagnostics, const RuleLine& rule) {
  try {
    throw;
  } catch (const std::length_error&) {
    diagnostics.error(rule.line, message::result_too_large());
  } catch (const std::bad_alloc&) {
    diagnostics.error(rule.line, message::out_of_memory_in_rule());
  }
}
