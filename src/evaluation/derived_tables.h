// The tables that rules derive in one run, in the order of their first
// result, with the rows each holds, so that merges cost what they add. A
// rule's result becomes a new table or is merged by union into the table
// derived before under its name; the limits of a table and of memory end one
// rule, reported at its line, and leave the tables as they were before it.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/database.h"
#include "rules/rule_line.h"

struct DerivedTables {
  // The new tables, for the closing report.
  std::vector<Table*> new_tables;
  // The line of the rule that first derived each of new_tables.
  std::vector<int> first_lines;
  std::unordered_set<std::string> names;
  std::unordered_map<const Table*, RowSet> rows;
  // The tables of recursive components: sets, sorted by the whole row, and
  // so by their first column already.
  std::unordered_set<const Table*> sets;
};

// Adds `ready`, the result of `rule`, to the database, or merges it into the
// table of its name that rules derived before; a result that names a stored
// table is left out, with a warning.
void store_result(Database& db, Diagnostics& diagnostics, const RuleLine& rule, Table ready, DerivedTables& derived);

// Runs `evaluate`, which evaluates `rule`; a table too large or memory
// running out is an error of the rule. Returns whether it ran to its end.
template <typename Evaluate>
bool within_limits(Diagnostics& diagnostics, const RuleLine& rule, Evaluate&& evaluate);

// The error of a rule that ran past a limit, rethrown from within a catch.
void report_limit(Diagnostics& diagnostics, const RuleLine& rule);

template <typename Evaluate>
bool within_limits(Diagnostics& diagnostics, const RuleLine& rule, Evaluate&& evaluate) {
  try {
    evaluate();
    return true;
  } catch (...) {
    report_limit(diagnostics, rule);
  }
  return false;
}
