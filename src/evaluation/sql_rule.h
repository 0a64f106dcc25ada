// One rule line as SQL: the query whose rows are the rows, in the order, that
// evaluating the rule gives in a run. Working tables are subqueries over the
// SQL tables of the body atoms, joined left to right with the program's
// corners: a table ends at its first empty first cell where the program stops
// there, the right side of a join reads every row it holds, and a rule whose
// body the program cannot evaluate is reported and skipped, as in a run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/diagnostics.h"
#include "evaluation/rule_line.h"
#include "evaluation/sql_dialect.h"

// A table of the database as the script holds it: the SQL table with the
// columns ord (the row order) and c0, c1, ... (the cells).
struct SqlRelation {
  std::string name;
  std::string sql_table;
  std::vector<std::string> columns;
  // Whether a row may hold the empty text in each column.
  std::vector<bool> may_be_empty;
  bool derived = false;
};

// The database's tables by name, the first of a name winning.
class SqlRelations {
 public:
  // Appends a table; it stays where it is while the object lives.
  SqlRelation& add(SqlRelation relation);
  const SqlRelation* find(const std::string& name) const;
  SqlRelation* find(const std::string& name);
  const std::vector<std::unique_ptr<SqlRelation>>& all() const { return relations; }

 private:
  std::vector<std::unique_ptr<SqlRelation>> relations;
  std::unordered_map<std::string, SqlRelation*> first_by_name;
};

// A rule's result: its columns, and the statements that put its rows, each
// with its order in the ord column, into a table of that width.
struct SqlRuleResult {
  std::vector<std::string> columns;
  std::vector<bool> may_be_empty;
  // Statements that must run first (staged joins), the SELECT of ord and the
  // cells, and the statements that clean up after it.
  std::string prelude;
  std::string select;
  std::string cleanup;
};

// The result of `rule` over the tables as they are when it runs, or nothing
// when a run would skip the rule (the reason is reported). `stage` numbers
// the temporary tables of staged joins across rules.
std::optional<SqlRuleResult> translate_rule(const RuleLine& rule, const SqlRelations& tables,
                                            SqlDialect dialect, Diagnostics& diagnostics, int& stage);

// The most cells an SQL table of the script may hold in a row, beside ord.
constexpr int32_t kSqlMaxColumns = 1599;
