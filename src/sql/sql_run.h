// The run replayed as SQL statements: the rules taken in the steps of the
// program's schedule, each result stored as a new derived table or merged into
// the one derived before (adding only the rows it did not hold, narrower
// results padded with empty cells; with --recursive each result a set, its
// later repeated rows dropped), and at the end every derived table
// sorted by its first column, stably, into the table the script leaves. Only
// table headers are read: which rules run, and how, never depends on rows.
// The derived tables join the database by their headers, so that every
// look-up and every diagnostic is the run's.
#pragma once

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "database/database.h"
#include "rules/program.h"
#include "rules/rule_line.h"
#include "sql/sql_fixpoint.h"
#include "sql/sql_rule.h"

// The statement that drops the table of this name that an earlier run of a
// script left, before the script creates it anew: every script replaces the
// tables it keeps, so that it can run again in the same database.
std::string replace_table(const std::string& table);

// The WHERE clause that keeps the rows of `table` before its first row with
// an empty first cell, the row's order read as `ord`; nothing when its first
// column holds no empty cell.
std::string where_before_first_empty(const std::string& ord, const SqlRelation& table);

class SqlRun {
 public:
  // What the script knows of the stored cells.
  struct Cells {
    // They are unknown: any may be empty.
    bool rules_only = false;
    // The longest text a derived cell may hold.
    size_t longest = 0;
  };
  // `tables` holds the SQL side of the stored tables and receives that of
  // the derived ones. The statements go to `script` as they are made; a
  // replay without one only reports and decides.
  SqlRun(Database& db, Diagnostics& diagnostics, SqlDialect dialect, SqlRelations& tables, Cells cells,
         std::ostream* script)
      : db(db), diagnostics(diagnostics), dialect(dialect), tables(tables), cells(cells), script(script) {}

  // Replays the run of `program`, reporting what a run reports; false when a
  // cycle left rules out, a result is too wide for an SQL table, or a merge
  // takes its column names from rows. A recursive step is replayed as the
  // closure query of sql_closure.h, or in PostgreSQL as the fixpoint of
  // sql_fixpoint.h, or else it is refused.
  bool replay(const Program& program);

 private:
  void store_result(const RuleLine& rule, const PendingRules& pending, HeadProjection projection);
  void keep_result(const RuleLine& rule, const RulePlan& plan, const SqlRuleResult& result, bool as_set);
  bool row_fits(const RuleLine& rule, size_t width);
  bool keeps_set_width(const RuleLine& rule, const Table& table, size_t width);
  void create_empty(const std::string& name, const std::vector<std::string>& columns);
  bool translates_forms(const RuleLine& rule, const RulePlan& plan);
  std::vector<RulePlan> first_round(const ScheduleStep& component);
  std::optional<std::string> set_problem(const std::vector<RulePlan>& plans, bool known_cells) const;
  void store_component(const ScheduleStep& component);
  FixpointComponent fixpoint_of(const ScheduleStep& component, const std::vector<RulePlan>& plans) const;
  std::string set_statements(SqlRelation& table) const;
  void refuse(const ScheduleStep& component, const std::string& reason, bool beyond_closure);
  void create_derived(const std::string& name, const RulePlan& plan, const SqlRuleResult& result, bool as_set);
  void merge(const RuleLine& rule, const RulePlan& plan, const Table& table, const SqlRuleResult& result, bool as_set);
  void sort_derived();
  void emit(const std::string& statements);
  // The same for statements given as pieces of one text, appended in turn.
  void emit(const std::vector<std::string_view>& pieces);
  // Ends the transaction when `touched` more tables created or dropped would
  // take it past its bound, and counts them in the one that follows.
  void make_room(size_t touched);
  // The statements that put the rows of `plan`, whose result `shape` gives
  // (its columns, stages and cleanup), into a table: `create` makes it,
  // `insert` starts the INSERT of the query's rows, `after` follows them.
  void emit_result(const RulePlan& plan, const SqlRuleResult& shape, const std::string& create,
                   const std::string& insert, std::initializer_list<std::string_view> after);

  Database& db;
  Diagnostics& diagnostics;
  SqlDialect dialect;
  SqlRelations& tables;
  Cells cells;
  std::vector<const Table*> derived_tables;
  std::ostream* script;
  int stage = 0;
  size_t tables_in_transaction = 0;
  bool untranslatable = false;
};
