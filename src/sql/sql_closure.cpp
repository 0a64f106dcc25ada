#include "sql/sql_closure.h"

#include <algorithm>

#include "sql/sql_set_query.h"
#include "text/scanning.h"

namespace {

const char kClosure[] = "datalog_closure";

// A width of 3 gives "c0, c1, c2"; the alias, when given, goes before each name.
std::string cells(size_t width, const std::string& alias = "") {
  std::string out;
  for (size_t k = 0; k < width; ++k) out += (k ? ", " : "") + alias + "c" + std::to_string(k);
  return out;
}

bool reads(const AtomPlan& atom, const std::string& table) { return atom_name(atom.text()) == table; }

const char kEmptyCell[] = "a table it reads may hold an empty cell, where a run's tables end";

// Why one plan is beyond the closure query, or nothing.
std::optional<std::string> plan_problem(const RulePlan& plan, const std::string& table, const SqlRelations& tables) {
  const auto over_table = std::count_if(plan.atoms.begin(), plan.atoms.end(),
                                        [&table](const AtomPlan& atom) { return reads(atom, table); });
  if (over_table != 1) return "a rule reads the table in more than one atom, which is no linear recursion";
  for (const AtomPlan& atom : plan.atoms) {
    if (reads(atom, table) && (atom.is_test() || atom.unnamed())) return "the table is read by an atom of constants";
    if (!reads(atom, table) && may_hold_empty(tables.of(atom.source))) return kEmptyCell;
  }
  for (const AtomPlan& negation : plan.negations) {
    if (may_hold_empty(tables.of(negation.source))) return kEmptyCell;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> closure_problem(const ScheduleStep& component, const std::vector<RulePlan>& plans,
                                           const SqlRelation& table, const SqlRelations& tables) {
  if (component.tables.size() != 1) return "they derive more than one table";
  if (plans.size() > 1) return "more than one rule reads the table, and PostgreSQL's WITH RECURSIVE takes one";
  if (may_hold_empty(table)) {
    return "the table may hold an empty cell, where a run's tables end";
  }
  for (const RulePlan& plan : plans) {
    if (plan.head_variables.size() != table.may_be_empty.size()) return "a rule's result is not as wide as the table";
    if (std::optional<std::string> problem = plan_problem(plan, component.tables.front(), tables)) return problem;
  }
  return std::nullopt;
}

std::string closure_statements(const RulePlan& plan, const SqlRelation& table, const SqlRelations& tables,
                               SqlDialect dialect) {
  const size_t width = table.may_be_empty.size();
  std::string order;
  for (size_t k = 0; k < width; ++k) order += (k ? ", c" : "c") + std::to_string(k) + sql_byte_order(dialect);
  std::string definitions = "ord BIGINT";
  for (size_t k = 0; k < width; ++k) definitions += ", c" + std::to_string(k) + " TEXT";
  std::vector<std::string> sources;
  for (const AtomPlan& atom : plan.atoms) {
    sources.push_back(reads(atom, plan.table_name) ? std::string(kClosure) : tables.of(atom.source).sql_table);
  }
  return "CREATE TEMP TABLE datalog_result (" + definitions + ");\n" + "WITH RECURSIVE " + kClosure + " (" +
         cells(width) + ") AS (SELECT " + cells(width) + " FROM " + table.sql_table + " UNION " +
         set_query(plan, sources, tables, dialect) + ")\nINSERT INTO datalog_result (ord, " + cells(width) +
         ") SELECT ROW_NUMBER() OVER (ORDER BY " + order + "), " + cells(width) + " FROM " + kClosure + ";\n" +
         "DELETE FROM " + table.sql_table + ";\nINSERT INTO " + table.sql_table + " (ord, " + cells(width) +
         ") SELECT ord, " + cells(width) + " FROM datalog_result;\nDROP TABLE datalog_result;\n";
}
