// The tables that rules derive in one run, in the order of their first
// result, with the rows each holds, so that merges cost what they add. A
// rule's result becomes a new table or is merged by union into the table
// derived before under its name; the limits of a table and of memory end one
// rule, reported at its line, and leave the tables as they were before it.
// Under --recursive every derived table is a set of one width: a result adds
// each row it lacks once, and a result of another width is an error.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "database/database.h"
#include "rules/rule_line.h"
#include "text/text_hash.h"

struct DerivedTables {
  // The new tables, for the closing report.
  std::vector<Table*> new_tables;
  // The line of the rule that first derived each of new_tables.
  std::vector<int> first_lines;
  TextSet names;
  std::unordered_map<const Table*, RowSet> rows;
  // The tables of recursive components: sets, sorted by the whole row, and
  // so by their first column already.
  std::unordered_set<const Table*> sets;
  // Whether the tables are sets of one width (--recursive).
  bool as_sets = false;
  // Tables whose rules failed as a whole: they are not derived, and later
  // results under their names are dropped.
  std::unordered_set<std::string> left_out;

  // The line of the rule that first derived `table`, one of new_tables.
  int first_line(const Table* table) const;
  // The set of the rows of `table`, one of new_tables, made when first asked
  // for and kept up to date by the merges.
  RowSet& rows_of(Table& table) { return rows.try_emplace(&table, table.get_matrix()).first->second; }
  // Takes `table` out of these lists, before the database drops it.
  void forget(const Table* table);
};

// Adds `ready`, the result of `rule`, to the database, or merges it into the
// table of its name that rules derived before; a result that names a stored
// table is left out, with a warning, and one of another width than its table
// when the tables are sets, with an error. Returns whether it was stored.
// `new_rows` says that `ready`'s rows are new to the table's set of rows
// (compute_set's `none_held` for that set): they are then not looked up.
bool store_result(Database& db, Diagnostics& diagnostics, const RuleLine& rule, Table ready, DerivedTables& derived,
                  bool new_rows = false);

// Whether a result of `rule` of `width` columns may join the table it
// derives: always in a plain run; with sets, when the table does not exist
// yet or is as wide (otherwise the error is reported at the head).
bool fits_derived_width(const Database& db, Diagnostics& diagnostics, const RuleLine& rule, const std::string& table,
                        int32_t width, const DerivedTables& derived);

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
