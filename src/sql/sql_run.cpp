#include "sql/sql_run.h"

#include <algorithm>
#include <unordered_map>

#include "diagnostics/evaluation_messages.h"
#include "diagnostics/sql_messages.h"
#include "rules/recursive_order.h"
#include "sql/sql_closure.h"

namespace {

const char kNoCut[] = "9223372036854775807";
// Tables created or dropped by one transaction at the most: PostgreSQL keeps
// a lock on each until the transaction ends, and has room for a few
// thousand (64 per connection by default, shared).
constexpr size_t kTablesPerTransaction = 1000;

size_t tables_touched(const std::string& statements) {
  size_t count = 0;
  for (const char* verb : {"CREATE ", "DROP "}) {
    for (size_t at = statements.find(verb); at != std::string::npos; at = statements.find(verb, at + 1)) {
      if (at == 0 || statements[at - 1] == '\n') ++count;
    }
  }
  return count;
}

std::string column_list(size_t width) {
  std::string out = "ord";
  for (size_t k = 0; k < width; ++k) out += ", c" + std::to_string(k);
  return out;
}

std::string create_table(const std::string& kind, const std::string& table, size_t width) {
  std::string out = "CREATE " + kind + "TABLE " + table + " (ord BIGINT";
  for (size_t k = 0; k < width; ++k) out += ", c" + std::to_string(k) + " TEXT";
  return out + ");\n";
}

std::string insert_result(const std::string& table, const SqlRuleResult& result) {
  return result.prelude + "INSERT INTO " + table + " (" + column_list(result.columns.size()) + ") " + result.select +
         ";\n" + result.cleanup;
}

// The rows of `table` before its first row with an empty first cell.
std::string before_first_empty(const std::string& alias, const std::string& table) {
  return alias + ".ord < COALESCE((SELECT MIN(ord) FROM " + table + " WHERE c0 = ''), " + kNoCut + ")";
}

// The INSERT that puts into datalog_added, numbered on from the table's last
// row, the rows of datalog_result before its first empty first cell that
// the table (all its rows) does not hold: compared over the table's width,
// cells a narrower result lacks read as empty, and a wider row is never held.
std::string added_rows(const SqlRelation& table, const SqlRuleResult& result) {
  const size_t have = table.may_be_empty.size();
  const size_t got = result.columns.size();
  std::string cells;
  std::string held;
  for (size_t k = 0; k < have; ++k) {
    const std::string c = std::string(1, 'c') += std::to_string(k);
    cells += k < got ? ", r." + c : ", ''";
    held += (k ? " AND e." : "e.") + c + " = " + (k < got ? "r." + c : "''");
  }
  std::vector<std::string> conditions;
  std::string from = "datalog_result AS r";
  if (got <= have) {
    from += " LEFT JOIN " + table.sql_table + " AS e ON " + held;
    conditions.push_back("e.c0 IS NULL");
  }
  if (result.may_be_empty[0]) conditions.push_back(before_first_empty("r", "datalog_result"));
  std::string where;
  for (const std::string& condition : conditions) where += (where.empty() ? " WHERE " : " AND ") + condition;
  return "INSERT INTO datalog_added (" + column_list(have) + ") SELECT (SELECT COALESCE(MAX(ord), 0) FROM " +
         table.sql_table + ") + ROW_NUMBER() OVER (ORDER BY r.ord)" + cells + " FROM " + from + where + ";\n";
}

}  // namespace

std::string replace_table(const std::string& table) { return "DROP TABLE IF EXISTS " + table + ";\n"; }

// Appends statements, and ends the transaction before them when they would
// take it past kTablesPerTransaction tables created or dropped.
void SqlRun::emit(const std::string& statements) {
  const size_t touched = tables_touched(statements);
  if (tables_in_transaction + touched > kTablesPerTransaction) {
    sql += "COMMIT;\nBEGIN;\n";
    tables_in_transaction = 0;
  }
  tables_in_transaction += touched;
  sql += statements;
}

bool SqlRun::replay(const Program& program) {
  const Schedule& schedule = program.schedule;
  PendingRules pending(schedule);
  for (const ScheduleStep& step : schedule.steps) {
    if (step.recursive) {
      for (const RuleLine* rule : step.rules) pending.take(*rule);
      store_closure(step);
      continue;
    }
    for (const RuleLine* rule : step.rules) {
      pending.take(*rule);
      store_result(*rule, pending, schedule.projection());
    }
  }
  report_cycles(program, diagnostics);
  sort_derived();
  return schedule.complete() && !untranslatable;
}

// The plans of the component's rules, as the first round of a run makes
// them (reporting what it reports), over empty stand-ins for its tables that
// do not exist yet.
std::vector<RulePlan> SqlRun::plans_of(const ScheduleStep& component) {
  const StandInTables stand_ins = stand_ins_for(component, db);
  std::vector<RulePlan> plans;
  for (const RuleLine* rule : component.rules) {
    PlanResult planned = plan_rule(
        db, *rule, {.projection = HeadProjection::by_head_variables, .stand_ins = &stand_ins.by_name}, diagnostics);
    if (planned.plan) plans.push_back(std::move(*planned.plan));
  }
  return plans;
}

// A new derived table without rows, as a first result without rows makes it.
void SqlRun::create_empty(const std::string& name, const std::vector<std::string>& columns) {
  const std::string work_table = "datalog_w" + std::to_string(db.get_tables().size() + 1);
  emit(create_table("TEMP ", work_table, columns.size()));
  derived.insert(name);
  db.add_table(std::make_unique<Table>(Table::with_header(name, columns)));
  derived_tables.push_back(db.get_tables().back().get());
  tables.add(derived_tables.back(), {work_table, std::vector<bool>(columns.size(), false), true});
}

// The table a recursive component derives is created as the run's first
// round creates it, then the closure query fills it.
void SqlRun::store_closure(const ScheduleStep& component) {
  std::vector<RulePlan> plans = plans_of(component);
  if (plans.empty()) return;
  if (component.tables.size() != 1) {
    // The run derives these tables all the same, so the rules after them
    // are checked against them, not reported as reading no table.
    for (const RulePlan& plan : plans) {
      const std::string name = atom_name(plan.rule->head);
      if (!db.find_table(name)) create_empty(name, plan.head_variables);
    }
    return refuse(component, "they derive more than one table");
  }
  const std::string& name = component.tables.front();
  const bool created = !db.find_table(name);
  if (created) create_empty(name, plans.front().head_variables);
  const Table* table = db.find_table(name);
  // The atoms that read the new table are checked against it, as a run
  // checks them after its first round.
  std::vector<RulePlan> fitting;
  for (RulePlan& plan : plans) {
    bool fits = true;
    for (AtomPlan& atom : plan.atoms) {
      if (atom_name(atom.atom.text) != name || !created) continue;
      fits = fits && atom_fits(*plan.rule, atom.atom, atom.terms.size(), *table, diagnostics);
      atom.read_from(table);
    }
    if (fits) fitting.push_back(std::move(plan));
  }
  plans = std::move(fitting);
  if (plans.empty()) return;
  SqlRelation& relation = tables.of(table);
  if (const std::optional<std::string> problem = closure_problem(component, plans, relation, tables)) {
    return refuse(component, *problem);
  }
  emit(closure_statements(plans.front(), relation, tables, dialect));
}

void SqlRun::refuse(const ScheduleStep& component, const std::string& reason) {
  std::vector<int> lines;
  for (const RuleLine* rule : component.rules) lines.push_back(rule->line);
  std::sort(lines.begin(), lines.end());
  diagnostics.error(lines.front(), message::sql_recursion_beyond_script(lines, reason));
  untranslatable = true;
}

void SqlRun::store_result(const RuleLine& rule, const PendingRules& pending, HeadProjection projection) {
  const std::optional<RulePlan> plan =
      plan_rule(db, rule, {.pending = &pending, .projection = projection}, diagnostics).plan;
  if (!plan) return;
  const std::optional<SqlRuleResult> result = translate_rule(*plan, tables, dialect, stage);
  const std::string name = atom_name(rule.head);
  const auto got = static_cast<int64_t>(result->columns.size());
  if (got > kSqlMaxColumns) {
    diagnostics.error(rule.line, message::sql_result_too_wide(rule.text, got, kSqlMaxColumns));
    untranslatable = true;
    return;
  }
  const Table* existing = db.find_table(name);
  if (existing && !derived.count(name)) {
    diagnostics.warning(rule.line, message::result_names_stored_table(name));
    return;
  }
  if (!existing) return create_derived(name, *result);
  const int64_t have = existing->get_matrix().get_y();
  if (have != got) diagnostics.warning(rule.line, message::merge_width_differs(rule.text, got, name, have));
  merge(rule, *existing, *result);
}

void SqlRun::create_derived(const std::string& name, const SqlRuleResult& result) {
  const std::string work_table = "datalog_w" + std::to_string(db.get_tables().size() + 1);
  emit(create_table("TEMP ", work_table, result.columns.size()) + insert_result(work_table, result));
  derived.insert(name);
  // During the replay the database holds a derived table as its header.
  db.add_table(std::make_unique<Table>(Table::with_header(name, result.columns)));
  derived_tables.push_back(db.get_tables().back().get());
  tables.add(derived_tables.back(), {work_table, result.may_be_empty, true});
}

// The result's rows before its first empty first cell that the table does
// not hold (row for row over the table's width, missing cells read as
// empty; a wider row is never held) are added after the table's own rows
// before its first empty first cell, in the result's order.
void SqlRun::merge(const RuleLine& rule, const Table& into, const SqlRuleResult& result) {
  if (into.get_matrix().get(0, 0).empty()) {
    // Such a table holds no row; the union writes the first row it adds
    // into the header, so the names after it depend on the rows.
    diagnostics.error(rule.line, message::sql_merge_names_from_rows(rule.text, into.get_name()));
    untranslatable = true;
    return;
  }
  SqlRelation& table = tables.of(&into);
  const size_t have = table.may_be_empty.size();
  const size_t got = result.columns.size();
  std::string statements = create_table("TEMP ", "datalog_result", got) + insert_result("datalog_result", result) +
                           create_table("TEMP ", "datalog_added", have) + added_rows(table, result);
  if (table.may_be_empty[0]) {
    statements += "DELETE FROM " + table.sql_table + " WHERE ord >= (SELECT MIN(ord) FROM " + table.sql_table +
                  " WHERE c0 = '');\n";
  }
  statements += "INSERT INTO " + table.sql_table + " (" + column_list(have) + ") SELECT " + column_list(have) +
                " FROM datalog_added;\nDROP TABLE datalog_added;\nDROP TABLE datalog_result;\n";
  emit(statements);
  for (size_t k = 0; k < have; ++k) table.may_be_empty[k] = table.may_be_empty[k] || k >= got || result.may_be_empty[k];
  // The table's rows past its first empty first cell are gone, and every
  // added row has a first cell.
  table.may_be_empty[0] = false;
}

void SqlRun::sort_derived() {
  for (const Table* derived_table : derived_tables) {
    SqlRelation& table = tables.of(derived_table);
    const std::string final_table = "datalog_t" + table.sql_table.substr(std::string("datalog_w").size());
    const std::string columns = column_list(table.may_be_empty.size());
    emit(replace_table(final_table) + create_table("", final_table, table.may_be_empty.size()) + "INSERT INTO " +
         final_table + " (" + columns + ") SELECT ROW_NUMBER() OVER (ORDER BY c0" + sql_byte_order(dialect) + ", ord)" +
         columns.substr(3) + " FROM " + table.sql_table + " AS w" +
         (table.may_be_empty[0] ? " WHERE " + before_first_empty("w", table.sql_table) : "") + ";\nDROP TABLE " +
         table.sql_table + ";\n");
    table.sql_table = final_table;
    table.may_be_empty[0] = false;
  }
}
