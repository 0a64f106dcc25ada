// One rule line as SQL: the query whose rows are the rows, in the order, that
// evaluating the rule gives in a run. Working tables are subqueries over the
// SQL tables of the body atoms, joined left to right with the program's
// corners: a table ends at its first empty first cell where the program stops
// there, the right side of a join reads every row it holds, and a rule whose
// body the program cannot evaluate has no plan and so no query.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/rule_plan.h"
#include "sql/sql_dialect.h"

// A table of the database as the script holds it: the SQL table with the
// columns ord (the row order) and c0, c1, ... (the cells).
struct SqlRelation {
  std::string sql_table;
  // Whether a row may hold the empty text in each column.
  std::vector<bool> may_be_empty;
  bool derived = false;
};

// Whether a row of the relation may hold the empty text in some column.
inline bool may_hold_empty(const SqlRelation& relation) {
  for (const bool empty : relation.may_be_empty) {
    if (empty) return true;
  }
  return false;
}

// The SQL side of the database's tables, stored ones first; the derived
// tables sit in the database by their headers only.
class SqlRelations {
 public:
  void add(const Table* table, SqlRelation relation);
  SqlRelation& of(const Table* table) { return relations.at(table); }
  const SqlRelation& of(const Table* table) const { return relations.at(table); }

 private:
  std::unordered_map<const Table*, SqlRelation> relations;
};

// A rule's result: its columns, and what its statements, which put its rows,
// each with its order in the ord column, into a table of that width, leave
// to do after them.
struct SqlRuleResult {
  std::vector<std::string> columns;
  std::vector<bool> may_be_empty;
  // The statements that drop the staged joins' tables.
  std::string cleanup;
  // How many tables the staged joins create (and the cleanup drops).
  size_t stages = 0;
};

// The result of a rule's plan over the SQL tables of its sources. `stage`
// numbers the temporary tables of staged joins across rules. The statements
// are written to `out` as they are made, so that a long body's are never
// held: the staged joins', then `lead_in` and the SELECT of ord and the
// cells (with no ";"). With no `out`, for a replay that writes nothing, only
// the result's columns, stages and cleanup are made.
SqlRuleResult translate_rule(const RulePlan& plan, const SqlRelations& tables, SqlDialect dialect, int& stage,
                             std::ostream* out, std::string_view lead_in = {});

// The condition that keeps the rows whose order `ord` comes before `first`,
// the least order among the rows of `from` that meet `conditions`: every
// row when none does. Where a reader stops at a row, as at an empty first
// cell, its rows are those before the first such row.
std::string before_first_row(const std::string& ord, const std::string& first, const std::string& from,
                             const std::vector<std::string>& conditions);

// The most cells an SQL table of the script may hold in a row, beside ord.
constexpr int32_t kSqlMaxColumns = 1599;
