#include "sql/sql_closure.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "text/scanning.h"

namespace {

const char kClosure[] = "datalog_closure";

std::string cells(size_t width, const std::string& alias = "") {
  std::string out;
  for (size_t k = 0; k < width; ++k) out += (k ? ", " : "") + alias + "c" + std::to_string(k);
  return out;
}

bool reads(const AtomPlan& atom, const std::string& table) { return atom_name(atom.atom.text) == table; }

// Why one plan is beyond the closure query, or nothing.
std::optional<std::string> plan_problem(const RulePlan& plan, const std::string& table, const SqlRelations& tables) {
  const auto over_table = std::count_if(plan.atoms.begin(), plan.atoms.end(),
                                        [&table](const AtomPlan& atom) { return reads(atom, table); });
  if (over_table != 1) return "a rule reads the table in more than one atom, which is no linear recursion";
  for (const AtomPlan& atom : plan.atoms) {
    if (reads(atom, table) && (atom.is_test() || atom.unnamed)) return "the table is read by an atom of constants";
    const std::vector<std::string> names = atom.column_names();
    if (std::unordered_set<std::string>(names.begin(), names.end()).size() != names.size()) {
      return "an atom names one variable twice";
    }
    if (reads(atom, table)) continue;
    const std::vector<bool>& empty = tables.of(atom.source).may_be_empty;
    if (std::find(empty.begin(), empty.end(), true) != empty.end()) {
      return "a table it reads may hold an empty cell, where a run's tables end";
    }
  }
  return std::nullopt;
}

// The plan's rule as one SELECT over the closure and its other tables: the
// value of each variable and the conditions on the rows.
class RecursivePart {
 public:
  RecursivePart(const RulePlan& plan, const std::string& table, const SqlRelations& tables, SqlDialect dialect)
      : plan(plan), dialect(dialect) {
    for (size_t k = 0; k < plan.atoms.size(); ++k) add_atom(plan.atoms[k], k, table, tables);
    for (const Comparison& step : plan.steps) add_step(step);
  }

  std::string select() const {
    std::string exprs;
    for (const std::string& variable : plan.head_variables) exprs += (exprs.empty() ? "" : ", ") + values.at(variable);
    std::string where;
    for (const std::string& condition : conditions) where += (where.empty() ? " WHERE " : " AND ") + condition;
    return "SELECT " + exprs + " FROM " + from + where;
  }

 private:
  void add_atom(const AtomPlan& atom, size_t k, const std::string& table, const SqlRelations& tables) {
    const std::string alias = std::string(1, 'a') + std::to_string(k + 1);
    from += (from.empty() ? "" : ", ") +
            (reads(atom, table) ? std::string(kClosure) : tables.of(atom.source).sql_table) + " AS " + alias;
    for (const auto& [column, text] : atom.constants) {
      conditions.push_back(alias + ".c" + std::to_string(column) + " = " + sql_literal(dialect, text));
    }
    for (int32_t column : atom.wcols) {
      const std::string& variable = atom.terms[static_cast<size_t>(column)];
      const std::string cell = alias + ".c" + std::to_string(column);
      const auto [value, added] = values.emplace(variable, cell);
      if (!added) conditions.push_back(value->second + " = " + cell);
      from_atoms.insert(variable);
    }
  }

  // A binding joins on its column or adds it; a comparison filters the
  // atoms' columns of its name and tests the bindings before it now.
  void add_step(const Comparison& step) {
    if (step.op == Operator::equal) {
      const auto [value, added] = values.emplace(step.column, sql_literal(dialect, step.value));
      if (!added) conditions.push_back(value->second + " = " + sql_literal(dialect, step.value));
      if (!from_atoms.count(step.column)) bound.emplace(step.column, step.value);
      return;
    }
    if (from_atoms.count(step.column)) {
      conditions.push_back(sql_integer_comparison(dialect, values.at(step.column), step.op, step.number));
    }
    const auto binding = bound.find(step.column);
    if (binding != bound.end() && !order_holds(read_integer(binding->second), step.op, step.number)) {
      conditions.push_back("1 = 0");
    }
  }

  const RulePlan& plan;
  SqlDialect dialect;
  std::string from;
  std::vector<std::string> conditions;
  std::unordered_map<std::string, std::string> values;
  std::unordered_set<std::string> from_atoms;
  std::unordered_map<std::string, std::string> bound;  // by bindings alone
};

}  // namespace

std::optional<std::string> closure_problem(const ScheduleStep& component, const std::vector<RulePlan>& plans,
                                           const SqlRelation& table, const SqlRelations& tables) {
  if (component.tables.size() != 1) return "they derive more than one table";
  if (plans.size() > 1) return "more than one rule reads the table, and PostgreSQL's WITH RECURSIVE takes one";
  if (std::find(table.may_be_empty.begin(), table.may_be_empty.end(), true) != table.may_be_empty.end()) {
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
  const RecursivePart part(plan, plan.table_name, tables, dialect);
  return "CREATE TEMP TABLE datalog_result (" + definitions + ");\n" + "WITH RECURSIVE " + kClosure + " (" +
         cells(width) + ") AS (SELECT " + cells(width) + " FROM " + table.sql_table + " UNION " + part.select() +
         ")\nINSERT INTO datalog_result (ord, " + cells(width) + ") SELECT ROW_NUMBER() OVER (ORDER BY " + order +
         "), " + cells(width) + " FROM " + kClosure + ";\n" + "DELETE FROM " + table.sql_table + ";\nINSERT INTO " +
         table.sql_table + " (ord, " + cells(width) + ") SELECT ord, " + cells(width) +
         " FROM datalog_result;\nDROP TABLE datalog_result;\n";
}
