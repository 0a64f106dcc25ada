#include "sql/sql_atom_conditions.h"

namespace {

std::string cell(const std::string& alias, int32_t column) { return alias + ".c" + std::to_string(column); }

}  // namespace

namespace {

// Gives `add` each condition on the atom's rows, read under `alias`.
template <typename Add>
void each_selection(const AtomPlan& atom, const std::string& alias, SqlDialect dialect, const Add& add) {
  const AtomReading reading = atom.read();
  for (const auto& [column, text] : reading.constants) add(cell(alias, column) + " = " + sql_literal(dialect, text));
  for (const auto& [first, later] : reading.equal_columns) add(cell(alias, first) + " = " + cell(alias, later));
}

}  // namespace

std::vector<std::string> atom_selections(const AtomPlan& atom, const std::string& alias, SqlDialect dialect) {
  std::vector<std::string> out;
  each_selection(atom, alias, dialect, [&out](std::string condition) { out.push_back(std::move(condition)); });
  return out;
}

void each_atom_selection(const AtomPlan& atom, const std::string& alias, SqlDialect dialect,
                         const std::function<void(const std::string&)>& add) {
  each_selection(atom, alias, dialect, add);
}

void append_condition(std::string& where, std::string_view condition) {
  where += where.empty() ? " WHERE " : " AND ";
  where += condition;
}

std::string where_clause(const std::vector<std::string>& conditions) {
  std::string out;
  for (const std::string& condition : conditions) append_condition(out, condition);
  return out;
}

std::string negation_clause(const AtomPlan& atom, size_t k, const std::string& sql_table,
                            const std::function<std::string(const std::string&)>& value_of, SqlDialect dialect) {
  std::string alias = "n";  // appended: g++ 12 warns of a false overlap in "n" + ...
  alias += std::to_string(k + 1);
  std::vector<std::string> matches = atom_selections(atom, alias, dialect);
  const AtomReading reading = atom.read();
  for (int32_t column : reading.wcols) {
    matches.push_back(cell(alias, column) + " = " + value_of(std::string(reading.terms[static_cast<size_t>(column)])));
  }
  return "NOT EXISTS (SELECT 1 FROM " + sql_table + " AS " + alias + where_clause(matches) + ")";
}
