#include "sql/sql_run.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

#include "diagnostics/evaluation_messages.h"
#include "diagnostics/sql_messages.h"
#include "rules/recursive_order.h"
#include "sql/sql_atom_conditions.h"
#include "sql/sql_closure.h"
#include "sql/sql_fixpoint.h"
#include "text/scanning.h"

namespace {

// Tables created or dropped by one transaction at the most: PostgreSQL keeps
// a lock on each until the transaction ends, and has room for a few
// thousand (64 per connection by default, shared).
constexpr size_t kTablesPerTransaction = 1000;

// How many statements of `pieces`, read as one text, create or drop a table:
// those that start a line with the verb. No verb spans two pieces.
size_t tables_touched(const std::vector<std::string_view>& pieces) {
  size_t count = 0;
  bool at_line_start = true;
  for (const std::string_view piece : pieces) {
    for (const char* verb : {"CREATE ", "DROP "}) {
      for (size_t at = piece.find(verb); at != std::string_view::npos; at = piece.find(verb, at + 1)) {
        if (at == 0 ? at_line_start : piece[at - 1] == '\n') ++count;
      }
    }
    if (!piece.empty()) at_line_start = piece.back() == '\n';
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

// The statement before a rule's query that inserts its rows into `table`.
std::string insert_into(const std::string& table, const SqlRuleResult& result) {
  return "INSERT INTO " + table + " (" + column_list(result.columns.size()) + ") ";
}

// Deletes the rows of `table` from its first row with an empty first cell on.
std::string cut_at_first_empty(const std::string& table) {
  return "DELETE FROM " + table + " WHERE ord >= (SELECT MIN(ord) FROM " + table + " WHERE c0 = '');\n";
}

// The condition that keeps the rows of the SQL table `table` before its
// first row with an empty first cell, the row's order read as `ord`.
std::string before_first_empty(const std::string& ord, const std::string& table) {
  return before_first_row(ord, "ord", table, {"c0 = ''"});
}

// The INSERT that puts into datalog_added, numbered on from the table's last
// row, the rows of datalog_result before its first empty first cell that
// the table (all its rows) does not hold: compared over the table's width,
// cells a narrower result lacks read as empty, and a wider row is never held.
std::string added_rows(const SqlRelation& table, size_t got, const std::vector<bool>& may_be_empty) {
  const size_t have = table.may_be_empty.size();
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
  if (may_be_empty[0]) conditions.push_back(before_first_empty("r.ord", "datalog_result"));
  return "INSERT INTO datalog_added (" + column_list(have) + ") SELECT (SELECT COALESCE(MAX(ord), 0) FROM " +
         table.sql_table + ") + ROW_NUMBER() OVER (ORDER BY r.ord)" + cells + " FROM " + from +
         where_clause(conditions) + ";\n";
}

// The statements that leave of a result in `table` a set, as a run of
// --recursive keeps it: its rows before its first empty first cell, each
// the first time it comes. No row is left with an empty first cell.
std::string first_rows_only(const std::string& table, std::vector<bool>& may_be_empty) {
  std::string cells;
  for (size_t k = 0; k < may_be_empty.size(); ++k) cells += (k ? ", c" : "c") + std::to_string(k);
  const std::string out = may_be_empty[0] ? cut_at_first_empty(table) : "";
  may_be_empty[0] = false;
  return out + "DELETE FROM " + table + " WHERE ord NOT IN (SELECT MIN(ord) FROM " + table + " GROUP BY " + cells +
         ");\n";
}

// The atoms of a plan that read a table, negated ones too.
std::vector<const AtomPlan*> atoms_read(const RulePlan& plan) {
  std::vector<const AtomPlan*> atoms;
  for (const AtomPlan& atom : plan.atoms) atoms.push_back(&atom);
  for (const AtomPlan& atom : plan.negations) atoms.push_back(&atom);
  return atoms;
}

// Points the atoms of `plan` that read a stand-in at the table that took its
// place, checked against it (reported), up to the first that does not fit;
// false when one does not, or when no table took a stand-in's place.
bool reads_built_tables(const Database& db, Diagnostics& diagnostics, const StandInTables& stand_ins, RulePlan& plan) {
  bool fits = true;
  bool empty = false;
  for (AtomPlan& atom : plan.atoms) {
    const auto stand_in = stand_ins.by_name.find(atom_name(atom.text()));
    if (!fits || stand_in == stand_ins.by_name.end() || atom.source != stand_in->second) continue;
    const Table* table = db.find_table(stand_in->first);
    empty = empty || !table;
    if (!table) continue;
    fits = atom_fits(*plan.rule, atom.piece(), atom.read().terms.size(), *table, diagnostics);
    atom.read_from(table);
  }
  return fits && !empty;
}

}  // namespace

std::string replace_table(const std::string& table) { return "DROP TABLE IF EXISTS " + table + ";\n"; }

std::string where_before_first_empty(const std::string& ord, const SqlRelation& table) {
  return table.may_be_empty[0] ? " WHERE " + before_first_empty(ord, table.sql_table) : "";
}

// Writes statements, and ends the transaction before them when they would
// take it past kTablesPerTransaction tables created or dropped.
void SqlRun::emit(const std::string& statements) { emit(std::vector<std::string_view>{statements}); }

void SqlRun::emit(const std::vector<std::string_view>& pieces) {
  make_room(tables_touched(pieces));
  if (!script) return;
  for (const std::string_view piece : pieces) *script << piece;
}

void SqlRun::make_room(size_t touched) {
  if (tables_in_transaction + touched > kTablesPerTransaction) {
    if (script) *script << "COMMIT;\nBEGIN;\n";
    tables_in_transaction = 0;
  }
  tables_in_transaction += touched;
}

// The query is made only here, as it is written, and a long body's stages
// are written as they are made, so that no rule's statements are held
// whole. The stages' CREATEs are counted from the shape: their statements
// hold no other CREATE or DROP, nor does the SELECT.
void SqlRun::emit_result(const RulePlan& plan, const SqlRuleResult& shape, const std::string& create,
                         const std::string& insert, std::initializer_list<std::string_view> after) {
  std::vector<std::string_view> known = {create, insert, ";\n", shape.cleanup};
  known.insert(known.end(), after);
  make_room(tables_touched(known) + shape.stages);
  if (!script) return;
  *script << create;
  const SqlRuleResult made = translate_rule(plan, tables, dialect, stage, script, insert);
  *script << ";\n" << made.cleanup;
  for (const std::string_view piece : after) *script << piece;
}

// The forms of standard Datalog that act after the joins, or a variable
// twice in an atom, are translated where no table the rule reads may hold an
// empty cell: where one may, which rows a run's cuts leave depends on where
// the forms act. Reported at the rule's first such form.
bool SqlRun::translates_forms(const RuleLine& rule, const RulePlan& plan) {
  const bool repeats = std::any_of(plan.atoms.begin(), plan.atoms.end(),
                                   [](const AtomPlan& atom) { return !atom.read().equal_columns.empty(); });
  if (!plan.has_late_forms() && !repeats) return true;
  const std::vector<const AtomPlan*> atoms = atoms_read(plan);
  if (std::none_of(atoms.begin(), atoms.end(),
                   [this](const AtomPlan* atom) { return may_hold_empty(tables.of(atom->source)); })) {
    return true;
  }
  diagnostics.error(rule.line, message::sql_standard_form(first_standard_form(rule).text));
  untranslatable = true;
  return false;
}

bool SqlRun::replay(const Program& program) {
  const Schedule& schedule = program.schedule;
  PendingRules pending(schedule);
  for (const ScheduleStep& step : schedule.steps) {
    if (step.recursive) {
      for (const RuleLine* rule : step.rules) pending.take(*rule);
      store_component(step);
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

// Whether a result of `width` columns fits an SQL table of the script, and in
// PostgreSQL a row of it a page, whatever cells it gets; reported when not.
bool SqlRun::row_fits(const RuleLine& rule, size_t width) {
  const auto columns = static_cast<int64_t>(width);
  if (columns > kSqlMaxColumns) {
    diagnostics.error(rule.line, message::sql_result_too_wide(std::string(rule.text()), columns, kSqlMaxColumns));
  } else if (dialect == SqlDialect::postgresql && postgresql_row_bytes(width, cells.longest) > kPostgresqlRowBytes) {
    const int64_t bytes = postgresql_row_bytes(width, cells.longest);
    diagnostics.error(rule.line,
                      message::sql_result_row_too_big(std::string(rule.text()), columns, bytes, kPostgresqlRowBytes));
  } else {
    return true;
  }
  untranslatable = true;
  return false;
}

// Under --recursive a derived table is a set of one width: the run skips a
// rule of another width, and so does the script. Reported when it does.
bool SqlRun::keeps_set_width(const RuleLine& rule, const Table& table, size_t width) {
  const auto got = static_cast<int64_t>(width);
  const int64_t have = table.get_matrix().get_y();
  if (got == have) return true;
  diagnostics.error(rule.line, 1, message::result_width_differs(got, table.get_name(), have));
  return false;
}

// A new derived table without rows, as a first result without rows makes it.
void SqlRun::create_empty(const std::string& name, const std::vector<std::string>& columns) {
  const std::string work_table = "datalog_w" + std::to_string(db.get_tables().size() + 1);
  emit(create_table("TEMP ", work_table, columns.size()));
  db.add_table(std::make_unique<Table>(Table::with_header(name, columns)));
  derived_tables.push_back(db.get_tables().back().get());
  tables.add(derived_tables.back(), {work_table, std::vector<bool>(columns.size(), false), true});
}

// The plans of the component's rules as a run's first round makes them,
// reporting what it reports: each rule planned over the tables as they are
// (empty stand-ins for those of the component that do not exist yet), its
// result creating its table; then the atoms that read a stand-in read the
// table that took its place, checked against it. A rule that still reads a
// stand-in reads a table no rule derives, which stays empty: it adds nothing.
std::vector<RulePlan> SqlRun::first_round(const ScheduleStep& component) {
  const StandInTables stand_ins = stand_ins_for(component, db);
  std::vector<RulePlan> plans;
  plans.reserve(component.rules.size());
  for (const RuleLine* rule : component.rules) {
    std::optional<RulePlan> plan =
        plan_rule(db, *rule, {.projection = HeadProjection::by_head_variables, .stand_ins = &stand_ins.by_name},
                  diagnostics)
            .plan;
    if (!plan || !row_fits(*rule, plan->head_variables.size())) continue;
    const Table* table = db.find_table(plan->table_name);
    if (table && tables.of(table).derived && !keeps_set_width(*rule, *table, plan->head_variables.size())) {
      continue;
    }
    if (!table) create_empty(plan->table_name, plan->head_variables);
    plans.push_back(std::move(*plan));
  }
  // The plans that read no stand-in move up in place: a component of many
  // rules holds its plans once.
  size_t reading = 0;
  for (RulePlan& plan : plans) {
    if (!reads_built_tables(db, diagnostics, stand_ins, plan)) continue;
    if (&plan != &plans[reading]) plans[reading] = std::move(plan);
    ++reading;
  }
  plans.erase(plans.begin() + static_cast<std::ptrdiff_t>(reading), plans.end());
  return plans;
}

// Why the component's plans are beyond a set query (the fixpoint's and the
// closure's), or nothing.
std::optional<std::string> SqlRun::set_problem(const std::vector<RulePlan>& plans, bool known_cells) const {
  for (const RulePlan& plan : plans) {
    for (const AtomPlan& negation : plan.negations) {
      if (negation.unnamed()) return "a negated atom reads a table whose first column has no name";
    }
    for (const AtomPlan* atom : atoms_read(plan)) {
      const SqlRelation& relation = tables.of(atom->source);
      if (known_cells && !relation.derived && may_hold_empty(relation)) {
        return "a table it reads holds an empty cell, where a run's tables end";
      }
    }
  }
  return std::nullopt;
}

// The tables a recursive component derives become sets sorted by the whole
// row, as the run leaves them, whether or not a rule of it could be
// evaluated. A linear recursion over one table is one WITH RECURSIVE query;
// in PostgreSQL any other component is a fixpoint in PL/pgSQL.
void SqlRun::store_component(const ScheduleStep& component) {
  const std::vector<RulePlan> plans = first_round(component);
  if (!plans.empty()) {
    if (const std::optional<std::string> problem = set_problem(plans, !cells.rules_only)) {
      return refuse(component, *problem, false);
    }
    const Table* table = db.find_table(component.tables.front());
    std::optional<std::string> beyond = "they derive more than one table";
    if (component.tables.size() == 1) beyond = closure_problem(component, plans, tables.of(table), tables);
    if (!beyond) return emit(closure_statements(plans.front(), tables.of(table), tables, dialect));
    if (dialect != SqlDialect::postgresql) return refuse(component, *beyond, true);
    // Written as it is made: no line of it starts with a CREATE or a DROP,
    // so it adds nothing to the transaction's count.
    make_room(0);
    if (script) write_fixpoint_block(plans, fixpoint_of(component, plans), tables, *script);
  }
  for (const std::string& name : component.tables) {
    if (const Table* table = db.find_table(name)) emit(set_statements(tables.of(table)));
  }
}

// The component's tables as the fixpoint reads them, and the tables its
// rules read that may hold an empty cell.
FixpointComponent SqlRun::fixpoint_of(const ScheduleStep& component, const std::vector<RulePlan>& plans) const {
  FixpointComponent fixpoint;
  std::unordered_set<std::string> guarded;
  for (const std::string& name : component.tables) {
    if (const Table* table = db.find_table(name)) fixpoint.tables.push_back({name, &tables.of(table)});
  }
  for (const RuleLine* rule : component.rules) fixpoint.lines.push_back(rule->line);
  std::sort(fixpoint.lines.begin(), fixpoint.lines.end());
  const auto guard = [&](const SqlRelation& relation) {
    if (!may_hold_empty(relation) || !guarded.insert(relation.sql_table).second) return;
    fixpoint.guarded.emplace_back(relation.sql_table, relation.may_be_empty.size());
  };
  for (const FixpointTable& table : fixpoint.tables) guard(*table.relation);
  for (const RulePlan& plan : plans) {
    for (const AtomPlan* atom : atoms_read(plan)) guard(tables.of(atom->source));
  }
  return fixpoint;
}

// `beyond_closure`: the component is beyond WITH RECURSIVE alone, which the
// PostgreSQL dialect's fixpoint can write.
void SqlRun::refuse(const ScheduleStep& component, const std::string& reason, bool beyond_closure) {
  std::vector<int> lines;
  for (const RuleLine* rule : component.rules) lines.push_back(rule->line);
  std::sort(lines.begin(), lines.end());
  diagnostics.error(lines.front(), dialect == SqlDialect::postgresql
                                       ? message::sql_recursion_beyond_fixpoint(lines, reason)
                                       : message::sql_recursion_beyond_script(lines, reason, beyond_closure));
  untranslatable = true;
}

void SqlRun::store_result(const RuleLine& rule, const PendingRules& pending, HeadProjection projection) {
  const std::optional<RulePlan> plan =
      plan_rule(db, rule, {.pending = &pending, .projection = projection}, diagnostics).plan;
  if (!plan) return;
  const std::string& name = plan->table_name;
  if (projection == HeadProjection::by_head_variables && !translates_forms(rule, *plan)) {
    // The replay goes on after a refusal, so that the script's diagnostics
    // are the run's: the script is not written all the same. The table is
    // made as the run makes it, of the head's width, so that the rules
    // after it are checked as the run checks them.
    if (!db.find_table(name)) create_empty(name, plan->head_variables);
    return;
  }
  // Its columns alone, to decide; the statements are made as they are
  // written, numbering their stages from here.
  int stage_from_here = stage;
  const std::optional<SqlRuleResult> result = translate_rule(*plan, tables, dialect, stage_from_here, nullptr);
  if (!row_fits(rule, result->columns.size())) return;
  keep_result(rule, *plan, *result, projection == HeadProjection::by_head_variables);
}

// A result under its table's name: a new derived table, or merged into the
// one derived before; a stored table of that name keeps its rows (warned).
void SqlRun::keep_result(const RuleLine& rule, const RulePlan& plan, const SqlRuleResult& result, bool as_set) {
  const std::string& name = plan.table_name;
  const Table* existing = db.find_table(name);
  if (existing && !tables.of(existing).derived) {
    diagnostics.warning(rule.line, message::result_names_stored_table(name));
    return;
  }
  if (!existing) return create_derived(name, plan, result, as_set);
  if (as_set && !keeps_set_width(rule, *existing, result.columns.size())) return;
  const int64_t have = existing->get_matrix().get_y();
  const auto got = static_cast<int64_t>(result.columns.size());
  if (have != got)
    diagnostics.warning(rule.line, message::merge_width_differs(std::string(rule.text()), got, name, have));
  merge(rule, plan, *existing, result, as_set);
}

void SqlRun::create_derived(const std::string& name, const RulePlan& plan, const SqlRuleResult& result, bool as_set) {
  const std::string work_table = "datalog_w" + std::to_string(db.get_tables().size() + 1);
  std::vector<bool> may_be_empty = result.may_be_empty;
  const std::string kept = as_set ? first_rows_only(work_table, may_be_empty) : "";
  emit_result(plan, result, create_table("TEMP ", work_table, result.columns.size()), insert_into(work_table, result),
              {kept});
  // During the replay the database holds a derived table as its header.
  db.add_table(std::make_unique<Table>(Table::with_header(name, result.columns)));
  derived_tables.push_back(db.get_tables().back().get());
  tables.add(derived_tables.back(), {work_table, may_be_empty, true});
}

// The result's rows before its first empty first cell that the table does
// not hold (row for row over the table's width, missing cells read as
// empty; a wider row is never held) are added after the table's own rows
// before its first empty first cell, in the result's order.
void SqlRun::merge(const RuleLine& rule, const RulePlan& plan, const Table& into, const SqlRuleResult& result,
                   bool as_set) {
  if (into.get_matrix().get(0, 0).empty()) {
    // Such a table holds no row; the union writes the first row it adds
    // into the header, so the names after it depend on the rows.
    diagnostics.error(rule.line, message::sql_merge_names_from_rows(std::string(rule.text()), into.get_name()));
    untranslatable = true;
    return;
  }
  SqlRelation& table = tables.of(&into);
  const size_t have = table.may_be_empty.size();
  const size_t got = result.columns.size();
  std::vector<bool> kept_may_be_empty = result.may_be_empty;
  const std::string kept = as_set ? first_rows_only("datalog_result", kept_may_be_empty) : "";
  std::string statements = create_table("TEMP ", "datalog_added", have) + added_rows(table, got, kept_may_be_empty);
  if (table.may_be_empty[0]) statements += cut_at_first_empty(table.sql_table);
  statements += "INSERT INTO " + table.sql_table + " (" + column_list(have) + ") SELECT " + column_list(have) +
                " FROM datalog_added;\nDROP TABLE datalog_added;\nDROP TABLE datalog_result;\n";
  emit_result(plan, result, create_table("TEMP ", "datalog_result", got), insert_into("datalog_result", result),
              {kept, statements});
  for (size_t k = 0; k < have; ++k) table.may_be_empty[k] = table.may_be_empty[k] || k >= got || result.may_be_empty[k];
  // The table's rows past its first empty first cell are gone, and every
  // added row has a first cell.
  table.may_be_empty[0] = false;
}

// The table as a set: each of its rows before its first empty first cell
// once, numbered in the order of the whole row, each cell in byte order.
std::string SqlRun::set_statements(SqlRelation& table) const {
  const size_t width = table.may_be_empty.size();
  std::string cells;
  std::string order;
  for (size_t k = 0; k < width; ++k) {
    cells += ", c" + std::to_string(k);
    order += (k ? ", c" : "c") + std::to_string(k) + sql_byte_order(dialect);
  }
  const std::string where = where_before_first_empty("w.ord", table);
  table.may_be_empty[0] = false;
  return create_table("TEMP ", "datalog_result", width) + "INSERT INTO datalog_result (" + column_list(width) +
         ") SELECT ROW_NUMBER() OVER (ORDER BY " + order + ")" + cells + " FROM (SELECT DISTINCT " + cells.substr(2) +
         " FROM " + table.sql_table + " AS w" + where + ") AS s;\nDELETE FROM " + table.sql_table + ";\nINSERT INTO " +
         table.sql_table + " (" + column_list(width) + ") SELECT " + column_list(width) +
         " FROM datalog_result;\nDROP TABLE datalog_result;\n";
}

void SqlRun::sort_derived() {
  for (const Table* derived_table : derived_tables) {
    SqlRelation& table = tables.of(derived_table);
    const std::string final_table = "datalog_t" + table.sql_table.substr(std::string("datalog_w").size());
    const std::string columns = column_list(table.may_be_empty.size());
    emit(replace_table(final_table) + create_table("", final_table, table.may_be_empty.size()) + "INSERT INTO " +
         final_table + " (" + columns + ") SELECT ROW_NUMBER() OVER (ORDER BY c0" + sql_byte_order(dialect) + ", ord)" +
         columns.substr(3) + " FROM " + table.sql_table + " AS w" + where_before_first_empty("w.ord", table) +
         ";\nDROP TABLE " + table.sql_table + ";\n");
    table.sql_table = final_table;
    table.may_be_empty[0] = false;
  }
}
