#include "sql/sql_rule.h"

#include <algorithm>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>

#include "sql/sql_atom_conditions.h"
#include "text/scanning.h"

namespace {

// Working tables joined in one statement at the most; longer bodies are
// joined in stages, each kept in a temporary table: SQLite joins at most 64
// tables, and PostgreSQL plans larger joins slowly.
constexpr int kAtomsPerStatement = 8;

// Past every row order the script gives: where a table without an empty
// first cell is cut.
constexpr char kSqlNoCut[] = "9223372036854775807";

std::string cell(const std::string& alias, int32_t column) { return alias + ".c" + std::to_string(column); }
std::string value(const std::string& alias, size_t k) { return alias + ".v" + std::to_string(k); }

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
  return out;
}

// A comparison that filters column `column` of the body's working table
// `item`.
struct Filter {
  size_t item = 0;
  size_t column = 0;
  Operator op = Operator::none;
  int32_t number = 0;
};

// The working table of one body item: an atom's table with its columns named
// after the variables, or a binding's one-row table. It is made when the item
// is visited and read from the plan, which outlives it, so that a long body
// holds no entry per item.
struct Working {
  // An atom's plan, its terms, and the SQL side of its source; or a
  // binding's step.
  const AtomPlan* atom = nullptr;
  const AtomReading* reading = nullptr;
  const SqlRelation* sql = nullptr;
  const PlanStep* binding = nullptr;
  // Comparisons on its columns, each once, in body order.
  std::span<const Filter> filters;
  // The table has no rows whatever the tables hold: a binding that a
  // comparison rejected, or an atom whose projection keeps no row.
  bool no_rows = false;

  size_t width() const { return binding ? 1 : reading->wcols.size(); }
  // The name of column `k`: an atom's variable (none where the atom keeps
  // no column name), or the binding's column.
  std::string_view name(size_t k) const {
    if (binding) return binding->column;
    return atom->unnamed() ? std::string_view() : reading->terms[static_cast<size_t>(reading->wcols[k])];
  }
  // Whether column `k` may hold the empty text; a binding's never does.
  bool may_be_empty(size_t k) const { return !binding && sql->may_be_empty[static_cast<size_t>(reading->wcols[k])]; }
};

// The rows the projection of an atom keeps end at the first row that passes
// the constants and has an empty first cell (the source's, not the atom's).
bool cut_at_source(const Working& w) { return w.sql->may_be_empty[0] && w.reading->wcols[0] == 0; }

// The columns n<k> of the integers read from the compared columns v<k>, each
// read once however often it is compared.
std::string integer_readings(const Working& w, SqlDialect dialect) {
  std::string out;
  std::vector<bool> read(w.width(), false);
  for (const Filter& filter : w.filters) {
    const size_t k = filter.column;
    if (read[k]) continue;
    read[k] = true;
    out += ", " + sql_integer_reading(dialect, cell("s", w.reading->wcols[k])) + " AS n" + std::to_string(k);
  }
  return out;
}

// The WHERE clause of the comparisons, on the integers read.
std::string compared_readings(const Working& w) {
  std::string out;
  for (const Filter& filter : w.filters)
    append_condition(out, sql_reading_comparison("i.n" + std::to_string(filter.column), filter.op, filter.number));
  return out;
}

// The atom's table as a subquery with the columns o (the source's order) and
// v0, v1, ... (the variables' cells); where it has comparisons, its rows are
// read in an inner subquery that also reads each compared cell as an
// integer, which the comparisons test.
std::string atom_query(const Working& w, SqlDialect dialect) {
  const std::vector<int32_t>& wcols = w.reading->wcols;
  std::string select = "SELECT s.ord AS o";
  for (size_t k = 0; k < wcols.size(); ++k) select += ", " + cell("s", wcols[k]) + " AS v" + std::to_string(k);
  std::string where;
  append_atom_selections(*w.atom, "s", dialect, where);
  if (cut_at_source(w)) {
    std::vector<std::string> cut = {"x.c0 = ''"};
    for (std::string& selection : atom_selections(*w.atom, "x", dialect)) cut.push_back(std::move(selection));
    append_condition(where, before_first_row("s.ord", "x.ord", w.sql->sql_table + " AS x", cut));
  }
  // Appended in place, so that the text of many constants is copied once.
  std::string query = w.filters.empty() ? "(" : "(SELECT * FROM (";
  query += select;
  if (!w.filters.empty()) query += integer_readings(w, dialect);
  query += " FROM " + w.sql->sql_table + " AS s";
  query += where;
  query += w.filters.empty() ? ")" : ") AS i" + compared_readings(w) + ")";
  return query;
}

// Where a reader stops at the working table's first empty first cell: the
// rows of `alias` before it. The cell is the first of the atom's variables,
// read in the rows its selections keep, not the first cell of its source.
std::string before_working_first_empty(const Working& w, const std::string& alias, SqlDialect dialect) {
  return before_first_row(alias + ".o", "y.o", atom_query(w, dialect) + " AS y", {"y.v0 = ''"});
}

bool may_end_early(const Working& w) { return !w.binding && !cut_at_source(w) && w.may_be_empty(0); }

// A rule's working tables in body order: the atoms that add a table, then
// the bindings. Each is made as it is visited, from the plan and what the
// comparisons leave (the filters, sorted by item, and the rejected bindings).
class BodyItems {
 public:
  BodyItems(const RulePlan& plan, const SqlRelations& tables) : plan(plan), tables(tables) {
    rejected.assign(static_cast<size_t>(std::count_if(plan.steps.begin(), plan.steps.end(),
                                                      [](const PlanStep& step) { return step.op == Operator::equal; })),
                    false);
  }

  // Calls visit(index, working) on each atom's working table in order.
  template <typename Visit>
  void each_atom(Visit&& visit) const {
    size_t index = 0;
    auto next_filter = filters.begin();
    for (const AtomPlan& atom : plan.atoms) {
      if (atom.is_test()) continue;
      const SqlRelation& sql = tables.of(atom.source);
      const auto end = std::find_if(next_filter, filters.end(), [index](const Filter& f) { return f.item != index; });
      const AtomReading reading = atom.read();
      visit(index++,
            Working{&atom, &reading, &sql, nullptr, std::span<const Filter>(next_filter, end), atom.unnamed()});
      next_filter = end;
    }
  }

  // Calls visit(index, working) on each working table in order.
  template <typename Visit>
  void each(Visit&& visit) const {
    size_t count = 0;
    each_atom([&](size_t index, const Working& w) {
      visit(index, w);
      count = index + 1;
    });
    size_t ordinal = 0;
    for (const PlanStep& step : plan.steps) {
      if (step.op != Operator::equal) continue;
      visit(count + ordinal, Working{nullptr, nullptr, nullptr, &step, {}, rejected[ordinal]});
      ++ordinal;
    }
  }

  const RulePlan& plan;
  const SqlRelations& tables;
  std::vector<Filter> filters;
  // Per binding, in body order: whether a comparison rejected its value.
  std::vector<bool> rejected;
};

// A column of the table the joins build: its name, and the expression that
// reads it in the current statement (empty once it is no longer carried).
struct Column {
  std::string name;
  std::string expr;
  bool may_be_empty = false;
};

// The left-to-right join of the working tables, written as one statement or,
// for long bodies, as stages written to `stage_out` as they are made; or only
// its columns, when it has nowhere to write.
class Fold {
 public:
  Fold(const BodyItems& body, const RulePlan& plan, SqlDialect dialect, int& stage, std::ostream* stage_out)
      : plan(plan), dialect(dialect), stage(stage), stage_out(stage_out) {
    body.each([this](size_t index, const Working& w) {
      for (size_t k = 0; k < w.width(); ++k) last_use[std::string(w.name(k))] = index;
    });
  }

  // Joins working table `index`, `w`, to the join so far.
  void add(size_t index, const Working& w);
  void add_condition(const std::string& condition) {
    if (writes()) append_condition(where, condition);
  }
  const std::vector<Column>& columns() const { return ready; }
  // The SELECT of the rank and the expressions of `kept`.
  std::string select(const std::vector<size_t>& kept) const;
  // The SELECT of the rank and `exprs`.
  std::string select_exprs(const std::vector<std::string>& exprs) const;
  // The statements that drop the staged tables, the last one first.
  std::string cleanup() const;
  // Puts into `result` its statements: `select`, the drops.
  void give_statements(SqlRuleResult& result, std::string select) const {
    result.select = std::move(select);
    result.cleanup = cleanup();
    result.stages = static_cast<size_t>(stages);
  }

 private:
  void add_atom(const Working& w, const std::string& alias);
  void write_atom(const Working& w, const std::string& alias, const std::vector<std::pair<size_t, size_t>>& same,
                  bool first);
  void add_binding(const Working& w);
  void add_columns(const Working& w, const std::vector<size_t>& shared, const std::string& alias);
  void stage_so_far(size_t next);
  // The columns of the join so far that a working table from `next` on
  // reads or the head keeps.
  std::vector<size_t> columns_read_from(size_t next) const;
  // Writes the statements that put those columns `kept` of the join so far
  // into the staged table `table`.
  void write_stage(const std::string& table, const std::vector<size_t>& kept) const;
  std::string rank() const;
  std::vector<std::pair<size_t, size_t>> shared_columns(const Working& w) const;
  void add_ready(Column column);
  // Whether the statements are written, or only the columns made.
  bool writes() const { return stage_out != nullptr; }

  const RulePlan& plan;
  SqlDialect dialect;
  int& stage;
  std::ostream* stage_out;
  std::vector<Column> ready;
  // The positions in `ready` of each column name.
  std::unordered_map<std::string, std::vector<size_t>> ready_by_name;
  // The last working table that reads each column name.
  std::unordered_map<std::string, size_t> last_use;
  // The staged tables are numbered in turn from `first_stage` on.
  int first_stage = 0;
  int stages = 0;
  std::string from;
  // The WHERE clause, made as its conditions come.
  std::string where;
  std::vector<std::string> order;
  int atoms = 0;
};

// The pairs of equally named columns, (ready column, working column), in
// the order of the ready columns.
std::vector<std::pair<size_t, size_t>> Fold::shared_columns(const Working& w) const {
  std::vector<std::pair<size_t, size_t>> same;
  for (size_t k = 0; k < w.width(); ++k) {
    const auto found = ready_by_name.find(std::string(w.name(k)));
    if (found == ready_by_name.end()) continue;
    for (size_t i : found->second) same.emplace_back(i, k);
  }
  std::sort(same.begin(), same.end());
  return same;
}

void Fold::add_ready(Column column) {
  ready_by_name[column.name].push_back(ready.size());
  ready.push_back(std::move(column));
}

void Fold::add(size_t index, const Working& w) {
  if (w.no_rows) add_condition("1 = 0");
  if (w.binding) return add_binding(w);
  if (atoms == kAtomsPerStatement) stage_so_far(index);
  add_atom(w, std::string(1, 'w') += std::to_string(index + 1));
}

void Fold::add_atom(const Working& w, const std::string& alias) {
  const std::vector<std::pair<size_t, size_t>> same = shared_columns(w);
  const bool first = order.empty();
  ++atoms;
  order.push_back(alias + ".o");
  if (writes()) write_atom(w, alias, same, first);
  std::vector<size_t> shared;
  for (const auto& [i, k] : same) shared.push_back(k);
  add_columns(w, shared, alias);
}

// Joins the atom's query on the columns it shares with the join so far
// (`same`); the left side (`first`), and the right side of a product, stop
// at their first empty first cell; a join's right side reads all its rows.
void Fold::write_atom(const Working& w, const std::string& alias, const std::vector<std::pair<size_t, size_t>>& same,
                      bool first) {
  const std::string query = atom_query(w, dialect) + " AS " + alias;
  if (same.empty()) {
    from += first ? query : " CROSS JOIN " + query;
    if (may_end_early(w)) add_condition(before_working_first_empty(w, alias, dialect));
    return;
  }
  std::vector<std::string> on;
  for (const auto& [i, k] : same) {
    on.push_back(ready[i].expr + " = " + value(alias, k));
    if (w.may_be_empty(k)) on.push_back(value(alias, k) + " <> ''");
  }
  from += " JOIN " + query + " ON " + joined(on, " AND ");
}

void Fold::add_binding(const Working& w) {
  const std::string literal = sql_literal(dialect, w.binding->value);
  const std::vector<std::pair<size_t, size_t>> same = shared_columns(w);
  for (const auto& [i, k] : same) {
    if (writes()) add_condition(ready[i].expr + " = " + literal);
  }
  if (same.empty()) add_ready({std::string(w.name(0)), literal, false});
}

// The working table's columns that the join keeps: those not shared.
void Fold::add_columns(const Working& w, const std::vector<size_t>& shared, const std::string& alias) {
  // Marked once, so that a wide atom costs its width, not its square.
  std::vector<bool> is_shared(w.width(), false);
  for (const size_t k : shared) is_shared[k] = true;
  for (size_t k = 0; k < w.width(); ++k) {
    if (!is_shared[k]) add_ready({std::string(w.name(k)), value(alias, k), w.may_be_empty(k)});
  }
}

std::string stage_table(int number) { return std::string("datalog_stage") += std::to_string(number); }

std::string Fold::cleanup() const {
  std::string out;
  for (int number = first_stage + stages - 1; number >= first_stage; --number)
    ((out += "DROP TABLE ") += stage_table(number)) += ";\n";
  return out;
}

std::string Fold::rank() const {
  return order.empty() ? "1" : "ROW_NUMBER() OVER (ORDER BY " + joined(order, ", ") + ")";
}

std::string Fold::select(const std::vector<size_t>& kept) const {
  std::vector<std::string> exprs;
  for (size_t i : kept) exprs.push_back(ready[i].expr);
  return select_exprs(exprs);
}

std::string Fold::select_exprs(const std::vector<std::string>& exprs) const {
  if (!writes()) return {};
  std::string out = "SELECT " + rank();
  for (const std::string& expr : exprs) out += ", " + expr;
  // Appended in place: a long body's joins and conditions are copied once.
  if (!from.empty()) (out += " FROM ") += from;
  out += where;
  return out;
}

std::vector<size_t> Fold::columns_read_from(size_t next) const {
  std::vector<size_t> kept;
  for (size_t i = 0; i < ready.size(); ++i) {
    const auto used = last_use.find(ready[i].name);
    if ((used != last_use.end() && used->second >= next) || plan.keeps(ready[i].name)) kept.push_back(i);
  }
  return kept;
}

void Fold::write_stage(const std::string& table, const std::vector<size_t>& kept) const {
  std::string columns = "o BIGINT";
  std::string names = "o";
  for (size_t k = 0; k < kept.size(); ++k) {
    columns += ", v" + std::to_string(k) + " TEXT";
    names += ", v" + std::to_string(k);
  }
  *stage_out << "CREATE TEMP TABLE " << table << " (" << columns << ");\nINSERT INTO " << table << " (" << names << ") "
             << select(kept) << ";\n";
}

// Keeps the join so far in a temporary table with the columns that the
// working tables from `next` on or the head still read.
void Fold::stage_so_far(size_t next) {
  const std::vector<size_t> kept = columns_read_from(next);
  const std::string table = stage_table(++stage);
  const std::string alias = std::string(1, 'f') += std::to_string(stage);
  if (writes()) write_stage(table, kept);
  if (stages++ == 0) first_stage = stage;
  for (Column& column : ready) column.expr.clear();
  for (size_t k = 0; k < kept.size(); ++k) ready[kept[k]].expr = value(alias, k);
  from = table + " AS " + alias;
  where.clear();
  order = {alias + ".o"};
  atoms = 1;
}

// The condition that an atom of constants only, which adds no working
// table, holds.
std::string test_condition(const AtomPlan& atom, const SqlRelations& tables, SqlDialect dialect) {
  // An atom of anonymous variables alone holds when its table has a row.
  return atom.unnamed() ? "1 = 0"
                        : "EXISTS (SELECT 1 FROM " + tables.of(atom.source).sql_table + " AS x" +
                              where_clause(atom_selections(atom, "x", dialect)) + ")";
}

bool binding_passes(const PlanStep& binding, Operator op, int32_t number) {
  return order_holds(read_integer(binding.value), op, number);
}

// Reads a rule's comparisons and bindings in body order into the body's
// filters and rejected bindings: a comparison filters every column of its
// name in every working table made so far, each (column, operator, number)
// once; a binding's one row is tested here and now. The columns are found by
// name and the filters kept in a set, so that a body of many comparisons on
// one column costs their count, not its square.
class StepReader {
 public:
  explicit StepReader(BodyItems& body) : body(body) {
    body.each_atom([this](size_t index, const Working& w) {
      for (size_t k = 0; k < w.width(); ++k) atom_places[std::string(w.name(k))].emplace_back(index, k);
    });
  }

  void read(const RulePlan& plan) {
    for (const PlanStep& step : plan.steps) {
      if (step.op == Operator::equal) {
        binding_places[std::string(step.column)].emplace_back(bindings++, &step);
      } else {
        apply_comparison(step);
      }
    }
    // Stable, so that each item's filters keep their body order.
    std::stable_sort(body.filters.begin(), body.filters.end(),
                     [](const Filter& a, const Filter& b) { return a.item < b.item; });
  }

 private:
  void apply_comparison(const PlanStep& comparison) {
    const std::string column(comparison.column);
    if (const auto found = atom_places.find(column); found != atom_places.end()) {
      for (const auto& [index, k] : found->second) {
        if (filtered.emplace(index, k, comparison.op, comparison.number).second)
          body.filters.push_back({index, k, comparison.op, comparison.number});
      }
    }
    if (const auto found = binding_places.find(column); found != binding_places.end()) {
      for (const auto& [ordinal, step] : found->second) {
        if (!binding_passes(*step, comparison.op, comparison.number)) body.rejected[ordinal] = true;
      }
    }
  }

  BodyItems& body;
  size_t bindings = 0;
  // Each column name's (atom's working table, column), and (binding's
  // ordinal, step), in the order they were made.
  std::unordered_map<std::string, std::vector<std::pair<size_t, size_t>>> atom_places;
  std::unordered_map<std::string, std::vector<std::pair<size_t, const PlanStep*>>> binding_places;
  std::set<std::tuple<size_t, size_t, Operator, int32_t>> filtered;
};

// The forms that act on the joined rows, for tables that hold no empty cell
// (the caller sees to it): the comparisons of two terms and the negated
// atoms filter them, and the head's terms make the result's columns.
class LateForms {
 public:
  LateForms(const Fold& fold, const SqlRelations& tables, SqlDialect dialect) : tables(tables), dialect(dialect) {
    for (const Column& column : fold.columns()) {
      if (!column.expr.empty()) columns.emplace(column.name, &column);
    }
  }

  std::string value(const Term& term) const {
    return term.is_constant() ? sql_literal(dialect, term.text) : columns.at(term.text)->expr;
  }

  // The rows that no row of the negated atom's table matches.
  std::string negation(const AtomPlan& atom, size_t k) const {
    const auto value_of_variable = [this](const std::string& variable) { return columns.at(variable)->expr; };
    return negation_clause(atom, k, tables.of(atom.source).sql_table, value_of_variable, dialect);
  }

  const Column& column(const std::string& name) const { return *columns.at(name); }

 private:
  const SqlRelations& tables;
  SqlDialect dialect;
  std::unordered_map<std::string, const Column*> columns;
};

// A join whose first column has no name shows no row. A body of no column
// at all (a head of constants over tests and negations only) is one row.
bool first_column_unnamed(const Fold& fold) { return !fold.columns().empty() && fold.columns()[0].name.empty(); }

SqlRuleResult with_late_forms(const RulePlan& plan, Fold& fold, const SqlRelations& tables, SqlDialect dialect) {
  const LateForms late(fold, tables, dialect);
  if (first_column_unnamed(fold)) fold.add_condition("1 = 0");
  for (const TermComparison& test : plan.tests) {
    fold.add_condition(sql_cells_compare(dialect, late.value(test.left), test.op, late.value(test.right)));
  }
  for (size_t k = 0; k < plan.negations.size(); ++k) fold.add_condition(late.negation(plan.negations[k], k));
  SqlRuleResult result;
  std::vector<std::string> exprs;
  for (size_t k = 0; k < plan.head_terms.size(); ++k) {
    const RulePlan::HeadTerm& term = plan.head_terms[k];
    result.columns.push_back(plan.head_variables[k]);
    result.may_be_empty.push_back(term.constant ? term.source.empty() : late.column(term.source).may_be_empty);
    exprs.push_back(term.constant ? sql_literal(dialect, term.source) : late.column(term.source).expr);
  }
  fold.give_statements(result, fold.select_exprs(exprs));
  return result;
}

}  // namespace

void SqlRelations::add(const Table* table, SqlRelation relation) { relations.emplace(table, std::move(relation)); }

std::string before_first_row(const std::string& ord, const std::string& first, const std::string& from,
                             const std::vector<std::string>& conditions) {
  return ord + " < COALESCE((SELECT MIN(" + first + ") FROM " + from + where_clause(conditions) + "), " + kSqlNoCut +
         ")";
}

SqlRuleResult translate_rule(const RulePlan& plan, const SqlRelations& tables, SqlDialect dialect, int& stage,
                             std::ostream* stage_out) {
  BodyItems body(plan, tables);
  // A body without comparisons or bindings needs no index of its names.
  if (!plan.steps.empty()) StepReader(body).read(plan);
  Fold fold(body, plan, dialect, stage, stage_out);
  if (stage_out) {
    for (const AtomPlan& atom : plan.atoms) {
      if (atom.is_test()) fold.add_condition(test_condition(atom, tables, dialect));
    }
  }
  body.each([&fold](size_t index, const Working& w) { fold.add(index, w); });
  std::vector<std::string> names;
  for (const auto& column : fold.columns()) names.push_back(column.name);
  if (plan.has_late_forms()) return with_late_forms(plan, fold, tables, dialect);
  std::vector<size_t> kept;
  for (int32_t i : plan.result_columns(names)) kept.push_back(static_cast<size_t>(i));
  SqlRuleResult result;
  // Nor does its head projection keep a column name.
  const bool unnamed = first_column_unnamed(fold);
  if (unnamed) fold.add_condition("1 = 0");
  for (size_t i : kept) {
    result.columns.push_back(unnamed ? std::string() : fold.columns()[i].name);
    result.may_be_empty.push_back(fold.columns()[i].may_be_empty);
  }
  fold.give_statements(result, fold.select(kept));
  return result;
}
