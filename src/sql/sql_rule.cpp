#include "sql/sql_rule.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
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
  uint32_t item = 0;
  uint32_t column = 0;
  Operator op = Operator::none;
  int32_t number = 0;
  // Its place among the filters as the comparisons made them.
  uint32_t made = 0;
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

// A text written piece by piece: into a string, or onto a statement.
using Put = std::function<void(std::string_view)>;

// A WHERE clause written as its conditions come.
class WhereWriter {
 public:
  explicit WhereWriter(const Put& put) : put(put) {}
  void add(std::string_view condition) {
    put(any ? " AND " : " WHERE ");
    put(condition);
    any = true;
  }

 private:
  const Put& put;
  bool any = false;
};

// The columns n<k> of the integers read from the compared columns v<k>, each
// read once however often it is compared.
void write_integer_readings(const Working& w, SqlDialect dialect, const Put& put) {
  std::vector<bool> read(w.width(), false);
  for (const Filter& filter : w.filters) {
    const size_t k = filter.column;
    if (read[k]) continue;
    read[k] = true;
    put(", ");
    put(sql_integer_reading(dialect, cell("s", w.reading->wcols[k])));
    put(" AS n");
    put(std::to_string(k));
  }
}

// The atom's table as a subquery with the columns o (the source's order) and
// v0, v1, ... (the variables' cells); where it has comparisons, its rows are
// read in an inner subquery that also reads each compared cell as an
// integer, which the comparisons test. Written piece by piece, so that the
// text of many constants or comparisons is never copied.
void write_atom_query(const Working& w, SqlDialect dialect, const Put& put) {
  const std::vector<int32_t>& wcols = w.reading->wcols;
  put(w.filters.empty() ? "(SELECT s.ord AS o" : "(SELECT * FROM (SELECT s.ord AS o");
  for (size_t k = 0; k < wcols.size(); ++k) {
    put(", ");
    put(cell("s", wcols[k]));
    put(" AS v");
    put(std::to_string(k));
  }
  if (!w.filters.empty()) write_integer_readings(w, dialect, put);
  put(" FROM ");
  put(w.sql->sql_table);
  put(" AS s");
  WhereWriter where(put);
  each_atom_selection(*w.atom, "s", dialect, [&where](const std::string& selection) { where.add(selection); });
  if (cut_at_source(w)) {
    std::vector<std::string> cut = {"x.c0 = ''"};
    for (std::string& selection : atom_selections(*w.atom, "x", dialect)) cut.push_back(std::move(selection));
    where.add(before_first_row("s.ord", "x.ord", w.sql->sql_table + " AS x", cut));
  }
  if (w.filters.empty()) return put(")");
  put(") AS i");
  WhereWriter compared(put);
  for (const Filter& filter : w.filters)
    compared.add(sql_reading_comparison("i.n" + std::to_string(filter.column), filter.op, filter.number));
  put(")");
}

std::string atom_query(const Working& w, SqlDialect dialect) {
  std::string query;
  write_atom_query(w, dialect, [&query](std::string_view piece) { query += piece; });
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

// What comes before the final statement's joins, found by a translation
// that writes nothing, so that the one that writes can write the statement
// as it is made: its head (the text before the SELECT, and the SELECT of
// the rank and the result's expressions), the stages before it, and whether
// it reads any table.
struct FinalStatement {
  std::string head;
  int stages = 0;
  bool has_from = false;
};

// A rule's result, and the final statement that makes its rows.
struct Translation {
  SqlRuleResult result;
  FinalStatement final;
};

// None of the join's columns.
constexpr uint32_t kNoColumn = UINT32_MAX;

// The hash of a column name, which a node of a name index does not keep
// beside it: a wide join has an entry per column.
struct NameHash {
  size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

// A column of the join so far and the equally named column of a working
// table: (position in the join, position in the working table).
using SharedColumn = std::pair<uint32_t, uint32_t>;

// A column of the table the joins build: its name (a view of the plan's
// text), and where the current statement reads it, which Fold::expr
// writes out: the column v<value> of the alias <kind><number> ('w' a
// working table, 'f' a staged one), or the literal numbered `value` ('l'),
// or nowhere (0) once it is no longer carried. A few words, as a wide join
// has many.
struct Column {
  std::string_view name;
  char kind = 0;
  bool may_be_empty = false;
  uint32_t number = 0;
  uint32_t value = 0;
  // The next column of the same name.
  uint32_t next_same = kNoColumn;
};

// The left-to-right join of the working tables, written to `out` as it is
// made: for long bodies, stages, each one statement; then the final
// statement, which `final` begins; or only its columns, when it has nowhere
// to write. The final statement's joins are written as they come, and its
// conditions once its joins are done.
class Fold {
 public:
  Fold(const BodyItems& body, const RulePlan& plan, SqlDialect dialect, int& stage, std::ostream* out,
       const FinalStatement* final)
      : plan(plan), dialect(dialect), stage(stage), out(out), final(final) {
    // Two names to a bucket: a wide join's index holds a bucket per
    // column or two, which a search of a chain of two hardly slows.
    names.max_load_factor(2);
    body.each([this](size_t index, const Working& w) {
      for (size_t k = 0; k < w.width(); ++k) names[w.name(k)].last_use = static_cast<uint32_t>(index);
    });
    if (writes() && final->stages == 0) begin_final();
  }

  // Joins working table `index`, `w`, to the join so far.
  void add(size_t index, const Working& w);
  // Every working table is joined: the index of their names is let go
  // before the head's columns are found, as a wide join has many.
  void all_added() { std::unordered_map<std::string_view, NameUse, NameHash>().swap(names); }
  void add_condition(const std::string& condition);
  const std::vector<Column>& columns() const { return ready; }
  // The expression that reads `column` in the current statement.
  std::string expr(const Column& column) const;
  // Ends the final statement, the SELECT of the rank and `exprs`: the
  // result gets the drops of the stages, and the translation the statement's
  // head, where `exprs` are given.
  Translation finish(SqlRuleResult result, const std::vector<std::string>* exprs);

 private:
  std::string select(const std::vector<size_t>& kept) const;
  std::string head(const std::vector<std::string>& exprs) const;
  std::string cleanup() const;
  void begin_final();
  void end_joins();
  void append_from(std::string_view piece);
  void add_atom(const Working& w, uint32_t number);
  void write_atom(const Working& w, const std::string& alias, const std::vector<SharedColumn>& same, bool first);
  void add_binding(const Working& w);
  void add_columns(const Working& w, const std::vector<SharedColumn>& same, uint32_t number);
  void stage_so_far(size_t next);
  // The columns of the join so far that a working table from `next` on
  // reads or the head keeps.
  std::vector<size_t> columns_read_from(size_t next) const;
  // Writes the statements that put those columns `kept` of the join so far
  // into the staged table `table`.
  void write_stage(const std::string& table, const std::vector<size_t>& kept) const;
  std::string rank() const;
  std::vector<SharedColumn> shared_columns(const Working& w) const;
  void add_ready(Column column);
  // Whether the statements are written, or only the columns made.
  bool writes() const { return out != nullptr; }

  const RulePlan& plan;
  SqlDialect dialect;
  int& stage;
  std::ostream* out;
  const FinalStatement* final;
  // The final statement's head is written, and so are its joins as they
  // come; then its conditions are.
  bool final_begun = false;
  bool where_streams = false;
  bool where_written = false;
  std::vector<Column> ready;
  // The literals of the bindings' columns.
  std::vector<std::string> literals;
  // The positions in `ready` of each column name.
  // Each column name's last working table that reads it, and the first and
  // the last position in `ready` of its columns, which are chained in order.
  struct NameUse {
    uint32_t last_use = 0;
    uint32_t first = kNoColumn;
    uint32_t last = kNoColumn;
  };
  std::unordered_map<std::string_view, NameUse, NameHash> names;
  // The staged tables are numbered in turn from `first_stage` on.
  int first_stage = 0;
  int stages = 0;
  // The joins of the current stage.
  std::string from;
  // The WHERE clause, made as its conditions come.
  std::string where;
  std::vector<std::string> order;
  int atoms = 0;
};

// The pairs of equally named columns, (ready column, working column), in
// the order of the ready columns.
std::vector<SharedColumn> Fold::shared_columns(const Working& w) const {
  std::vector<SharedColumn> same;
  for (size_t k = 0; k < w.width(); ++k) {
    const auto found = names.find(w.name(k));
    if (found == names.end()) continue;
    for (uint32_t i = found->second.first; i != kNoColumn; i = ready[i].next_same)
      same.emplace_back(i, static_cast<uint32_t>(k));
  }
  std::sort(same.begin(), same.end());
  return same;
}

void Fold::add_ready(Column column) {
  const auto position = static_cast<uint32_t>(ready.size());
  NameUse& use = names[column.name];
  if (use.first == kNoColumn) {
    use.first = position;
  } else {
    ready[use.last].next_same = position;
  }
  use.last = position;
  ready.push_back(std::move(column));
}

void Fold::add_condition(const std::string& condition) {
  if (!writes()) return;
  if (!where_streams) return append_condition(where, condition);
  *out << (where_written ? " AND " : " WHERE ") << condition;
  where_written = true;
}

void Fold::append_from(std::string_view piece) {
  if (final_begun) {
    *out << piece;
  } else {
    from += piece;
  }
}

// The final statement's head, and the joins so far: a stage's table.
void Fold::begin_final() {
  *out << final->head;
  if (final->has_from) *out << " FROM " << from;
  std::string().swap(from);
  final_begun = true;
}

// Bindings and late forms add conditions only: the joins are done.
void Fold::end_joins() {
  if (!writes() || where_streams) return;
  *out << where;
  where_written = !where.empty();
  std::string().swap(where);
  where_streams = true;
}

void Fold::add(size_t index, const Working& w) {
  if (w.binding) end_joins();
  if (w.no_rows) add_condition("1 = 0");
  if (w.binding) return add_binding(w);
  if (atoms == kAtomsPerStatement) stage_so_far(index);
  add_atom(w, static_cast<uint32_t>(index + 1));
}

std::string Fold::expr(const Column& column) const {
  if (column.kind == 'l') return literals[column.value];
  std::string text(1, column.kind);
  ((text += std::to_string(column.number)) += ".v") += std::to_string(column.value);
  return text;
}

void Fold::add_atom(const Working& w, uint32_t number) {
  const std::string alias = std::string(1, 'w') += std::to_string(number);
  const std::vector<SharedColumn> same = shared_columns(w);
  const bool first = order.empty();
  ++atoms;
  order.push_back(alias + ".o");
  if (writes()) write_atom(w, alias, same, first);
  add_columns(w, same, number);
}

// Joins the atom's query on the columns it shares with the join so far
// (`same`); the left side (`first`), and the right side of a product, stop
// at their first empty first cell; a join's right side reads all its rows.
void Fold::write_atom(const Working& w, const std::string& alias, const std::vector<SharedColumn>& same, bool first) {
  if (!same.empty()) {
    append_from(" JOIN ");
  } else if (!first) {
    append_from(" CROSS JOIN ");
  }
  write_atom_query(w, dialect, [this](std::string_view piece) { append_from(piece); });
  append_from(" AS ");
  append_from(alias);
  if (same.empty()) {
    if (may_end_early(w)) add_condition(before_working_first_empty(w, alias, dialect));
    return;
  }
  // Written as they come: a wide join has as many as its columns.
  const char* separator = " ON ";
  const auto add_on = [this, &separator](const std::string& condition) {
    append_from(separator);
    append_from(condition);
    separator = " AND ";
  };
  for (const auto& [i, k] : same) {
    add_on(expr(ready[i]) + " = " + value(alias, k));
    if (w.may_be_empty(k)) add_on(value(alias, k) + " <> ''");
  }
}

void Fold::add_binding(const Working& w) {
  const std::string literal = sql_literal(dialect, w.binding->value);
  const std::vector<SharedColumn> same = shared_columns(w);
  for (const auto& [i, k] : same) {
    if (writes()) add_condition(expr(ready[i]) + " = " + literal);
  }
  if (!same.empty()) return;
  add_ready({w.name(0), 'l', false, 0, static_cast<uint32_t>(literals.size())});
  literals.push_back(literal);
}

// The working table's columns that the join keeps: those not shared.
void Fold::add_columns(const Working& w, const std::vector<SharedColumn>& same, uint32_t number) {
  // Marked once, so that a wide atom costs its width, not its square.
  std::vector<bool> is_shared(w.width(), false);
  for (const auto& [i, k] : same) is_shared[k] = true;
  for (size_t k = 0; k < w.width(); ++k) {
    if (!is_shared[k]) add_ready({w.name(k), 'w', w.may_be_empty(k), number, static_cast<uint32_t>(k)});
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

std::string Fold::head(const std::vector<std::string>& exprs) const {
  std::string text = "SELECT " + rank();
  for (const std::string& expr : exprs) (text += ", ") += expr;
  return text;
}

// A stage's SELECT of the rank and the expressions of `kept`.
std::string Fold::select(const std::vector<size_t>& kept) const {
  std::vector<std::string> exprs;
  for (size_t i : kept) exprs.push_back(expr(ready[i]));
  std::string text = head(exprs);
  // Appended in place: a long body's joins and conditions are copied once.
  if (!from.empty()) (text += " FROM ") += from;
  text += where;
  return text;
}

Translation Fold::finish(SqlRuleResult result, const std::vector<std::string>* exprs) {
  end_joins();
  result.cleanup = cleanup();
  result.stages = static_cast<size_t>(stages);
  if (!exprs) return {std::move(result), {}};
  return {std::move(result), {head(*exprs), stages, !order.empty()}};
}

std::vector<size_t> Fold::columns_read_from(size_t next) const {
  std::vector<size_t> kept;
  for (size_t i = 0; i < ready.size(); ++i) {
    const auto used = names.find(ready[i].name);
    if ((used != names.end() && used->second.last_use >= next) || plan.keeps(std::string(ready[i].name)))
      kept.push_back(i);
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
  *out << "CREATE TEMP TABLE " << table << " (" << columns << ");\nINSERT INTO " << table << " (" << names << ") "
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
  for (Column& column : ready) column.kind = 0;
  for (size_t k = 0; k < kept.size(); ++k) {
    Column& column = ready[kept[k]];
    column.kind = 'f';
    column.number = static_cast<uint32_t>(stage);
    column.value = static_cast<uint32_t>(k);
  }
  from = table + " AS " + alias;
  where.clear();
  order = {alias + ".o"};
  atoms = 1;
  if (writes() && stages == final->stages) begin_final();
}

// The condition that an atom of constants only, which adds no working
// table, holds.
std::string test_condition(const AtomPlan& atom, const SqlRelations& tables, SqlDialect dialect) {
  // An atom of anonymous variables alone holds when its table has a row.
  return atom.unnamed() ? "1 = 0"
                        : "EXISTS (SELECT 1 FROM " + tables.of(atom.source).sql_table + " AS x" +
                              where_clause(atom_selections(atom, "x", dialect)) + ")";
}

// The tightest comparisons of a column that come after a binding in the
// body, one per operator: a value that passes the tightest passes every
// looser one, so that these alone decide whether any rejects it.
class LaterComparisons {
 public:
  void add(Operator op, int32_t number) {
    std::optional<int32_t>& tightest = bounds[slot(op)];
    const bool upper = op == Operator::less || op == Operator::less_equal;
    if (!tightest || (upper ? number < *tightest : number > *tightest)) tightest = number;
  }
  bool pass(const PlanStep& binding) const {
    const int32_t value = read_integer(binding.value);
    for (size_t k = 0; k < bounds.size(); ++k) {
      if (bounds[k] && !order_holds(value, kOperators[k], *bounds[k])) return false;
    }
    return true;
  }

 private:
  // order_holds reads any other operator as bigger_equal.
  static constexpr std::array<Operator, 4> kOperators = {Operator::less, Operator::less_equal, Operator::bigger,
                                                         Operator::bigger_equal};
  static size_t slot(Operator op) {
    const auto* found = std::find(kOperators.begin(), kOperators.end(), op);
    return found == kOperators.end() ? kOperators.size() - 1 : static_cast<size_t>(found - kOperators.begin());
  }
  std::array<std::optional<int32_t>, 4> bounds;
};

// Reads a rule's comparisons and bindings into the body's filters and
// rejected bindings: a comparison filters every column of its name in every
// working table, each (column, operator, number) once, in body order; a
// binding's one row is rejected by a comparison of its column after it. The
// columns are found by name, repeated comparisons dropped by sorting before
// they make filters, and the bindings read from the last, so that a body of many comparisons or
// bindings on one column costs their count, not its square, and holds no
// entry per binding.
class StepReader {
 public:
  explicit StepReader(BodyItems& body) : body(body) {
    body.each_atom([this](size_t index, const Working& w) {
      for (size_t k = 0; k < w.width(); ++k) atom_places[w.name(k)].emplace_back(index, k);
    });
  }

  void read(const RulePlan& plan) {
    const std::vector<const PlanStep*> comparisons = first_comparisons(plan);
    // Reserved at their count, as a body of many comparisons makes many.
    size_t count = 0;
    for (const PlanStep* step : comparisons) {
      const auto found = atom_places.find(step->column);
      if (found != atom_places.end()) count += found->second.size();
    }
    body.filters.reserve(count);
    for (const PlanStep* step : comparisons) apply_comparison(*step);
    order_by_item();
    reject_bindings(plan);
  }

 private:
  // The comparisons, each (column, operator, number) at its first place in
  // the body only: a repeat makes the same filters again, so that a body of
  // many repeats of a column that many atoms read would hold their product.
  static std::vector<const PlanStep*> first_comparisons(const RulePlan& plan) {
    std::vector<const PlanStep*> steps;
    for (const PlanStep& step : plan.steps) {
      if (step.op != Operator::equal) steps.push_back(&step);
    }
    const auto key = [](const PlanStep* step) { return std::tie(step->column, step->op, step->number); };
    // The steps lie in body order in the plan: their addresses break ties.
    std::sort(steps.begin(), steps.end(), [&key](const PlanStep* a, const PlanStep* b) {
      return key(a) != key(b) ? key(a) < key(b) : std::less<>()(a, b);
    });
    steps.erase(std::unique(steps.begin(), steps.end(),
                            [&key](const PlanStep* a, const PlanStep* b) { return key(a) == key(b); }),
                steps.end());
    std::sort(steps.begin(), steps.end(), std::less<>());
    return steps;
  }

  void apply_comparison(const PlanStep& comparison) {
    const auto found = atom_places.find(comparison.column);
    if (found == atom_places.end()) return;
    for (const auto& [index, k] : found->second) {
      const auto made = static_cast<uint32_t>(body.filters.size());
      body.filters.push_back(
          {static_cast<uint32_t>(index), static_cast<uint32_t>(k), comparison.op, comparison.number, made});
    }
  }

  // Each item's filters in the order the comparisons made them.
  void order_by_item() {
    std::sort(body.filters.begin(), body.filters.end(),
              [](const Filter& a, const Filter& b) { return std::tie(a.item, a.made) < std::tie(b.item, b.made); });
  }

  void reject_bindings(const RulePlan& plan) {
    std::unordered_map<std::string_view, LaterComparisons> later;
    size_t ordinal = body.rejected.size();
    for (auto step = plan.steps.rbegin(); step != plan.steps.rend(); ++step) {
      if (step->op != Operator::equal) {
        later[step->column].add(step->op, step->number);
        continue;
      }
      --ordinal;
      const auto found = later.find(step->column);
      if (found != later.end() && !found->second.pass(*step)) body.rejected[ordinal] = true;
    }
  }

  BodyItems& body;
  // Each column name's (atom's working table, column), in the order they
  // were made.
  std::unordered_map<std::string_view, std::vector<std::pair<size_t, size_t>>> atom_places;
};

// The forms that act on the joined rows, for tables that hold no empty cell
// (the caller sees to it): the comparisons of two terms and the negated
// atoms filter them, and the head's terms make the result's columns.
class LateForms {
 public:
  LateForms(const Fold& fold, const SqlRelations& tables, SqlDialect dialect)
      : fold(fold), tables(tables), dialect(dialect) {
    for (const Column& column : fold.columns()) {
      if (column.kind != 0) columns.emplace(column.name, &column);
    }
  }

  std::string value(const Term& term) const {
    return term.is_constant() ? sql_literal(dialect, term.text) : variable(term.text);
  }
  std::string variable(const std::string& name) const { return fold.expr(*columns.at(name)); }

  // The rows that no row of the negated atom's table matches.
  std::string negation(const AtomPlan& atom, size_t k) const {
    const auto value_of_variable = [this](const std::string& name) { return variable(name); };
    return negation_clause(atom, k, tables.of(atom.source).sql_table, value_of_variable, dialect);
  }

  const Column& column(const std::string& name) const { return *columns.at(name); }

 private:
  const Fold& fold;
  const SqlRelations& tables;
  SqlDialect dialect;
  std::unordered_map<std::string_view, const Column*> columns;
};

// A join whose first column has no name shows no row. A body of no column
// at all (a head of constants over tests and negations only) is one row.
bool first_column_unnamed(const Fold& fold) { return !fold.columns().empty() && fold.columns()[0].name.empty(); }

Translation with_late_forms(const RulePlan& plan, Fold& fold, const SqlRelations& tables, SqlDialect dialect,
                            bool with_head) {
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
    if (with_head) exprs.push_back(term.constant ? sql_literal(dialect, term.source) : late.variable(term.source));
  }
  return fold.finish(std::move(result), with_head ? &exprs : nullptr);
}

// The rule's result; with `out`, its statements written there, the final
// one begun by `final`; `with_head`, for a translation that writes nothing,
// the final statement's head too.
Translation translate_body(const BodyItems& body, const SqlRelations& tables, SqlDialect dialect, int& stage,
                           std::ostream* out, const FinalStatement* final, bool with_head) {
  const RulePlan& plan = body.plan;
  Fold fold(body, plan, dialect, stage, out, final);
  if (out) {
    for (const AtomPlan& atom : plan.atoms) {
      if (atom.is_test()) fold.add_condition(test_condition(atom, tables, dialect));
    }
  }
  body.each([&fold](size_t index, const Working& w) { fold.add(index, w); });
  fold.all_added();
  if (plan.has_late_forms()) return with_late_forms(plan, fold, tables, dialect, with_head);
  const std::vector<int32_t> kept = [&fold, &plan] {
    std::vector<std::string> names;
    for (const auto& column : fold.columns()) names.emplace_back(column.name);
    return plan.result_columns(names);
  }();
  SqlRuleResult result;
  // Nor does its head projection keep a column name.
  const bool unnamed = first_column_unnamed(fold);
  if (unnamed) fold.add_condition("1 = 0");
  std::vector<std::string> exprs;
  for (int32_t i : kept) {
    const Column& column = fold.columns()[static_cast<size_t>(i)];
    result.columns.push_back(unnamed ? std::string() : std::string(column.name));
    result.may_be_empty.push_back(column.may_be_empty);
    if (with_head) exprs.push_back(fold.expr(column));
  }
  return fold.finish(std::move(result), with_head ? &exprs : nullptr);
}

}  // namespace

void SqlRelations::add(const Table* table, SqlRelation relation) { relations.emplace(table, std::move(relation)); }

std::string before_first_row(const std::string& ord, const std::string& first, const std::string& from,
                             const std::vector<std::string>& conditions) {
  return ord + " < COALESCE((SELECT MIN(" + first + ") FROM " + from + where_clause(conditions) + "), " + kSqlNoCut +
         ")";
}

SqlRuleResult translate_rule(const RulePlan& plan, const SqlRelations& tables, SqlDialect dialect, int& stage,
                             std::ostream* out, std::string_view lead_in) {
  BodyItems body(plan, tables);
  // A body without comparisons or bindings needs no index of its names.
  if (!plan.steps.empty()) StepReader(body).read(plan);
  int from_here = stage;
  Translation columns = translate_body(body, tables, dialect, from_here, nullptr, nullptr, out != nullptr);
  if (!out) {
    stage = from_here;
    return std::move(columns.result);
  }
  columns.final.head.insert(0, lead_in);
  return translate_body(body, tables, dialect, stage, out, &columns.final, false).result;
}
