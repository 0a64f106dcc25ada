#include "evaluation/sql_run.h"

#include <unordered_map>

#include "graph/graph.h"

namespace {

const char kNoCut[] = "9223372036854775807";
constexpr int kRulesPerTransaction = 50;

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

// The graph that a run builds: one node per distinct head and body atom
// text, an edge from each body atom to its rule's head.
void build_graph(const std::vector<RuleLine>& rules, Graph& graph) {
  int32_t next_number = 1;
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule()) continue;
    if (!graph.has_node(rule.head)) graph.add_node(rule.head, next_number++);
    for (const std::string& item : rule.items) {
      if (!is_table_atom(item)) continue;
      if (!graph.has_node(item)) graph.add_node(item, next_number++);
      graph.add_edge(item, rule.head);
    }
  }
}

std::string text_before_paren(const std::string& text) { return text.substr(0, text.find('(')); }

}  // namespace

bool SqlRun::is_derived(const std::string& name) const {
  const SqlRelation* table = tables.find(name);
  return table && table->derived;
}

bool SqlRun::replay(const std::vector<RuleLine>& rules) {
  Graph graph;
  build_graph(rules, graph);
  std::unordered_map<std::string, std::vector<const RuleLine*>> rules_by_key;
  for (const RuleLine& rule : rules) {
    if (rule.is_rule()) rules_by_key[rule.key].push_back(&rule);
  }
  while (graph.size() != 0) {
    const std::optional<std::string> node = graph.find_noinput();
    if (!node) {
      std::string names;
      for (const std::string& left : graph.node_names()) names += (names.empty() ? "'" : ", '") + left + "'";
      diagnostics.input_error("the rules depend on each other in a cycle; evaluation stopped with these atoms left: " +
                              names);
      return false;
    }
    const std::string table_name = text_before_paren(*node);
    const bool stored = tables.find(table_name) && !is_derived(table_name);
    auto matching = rules_by_key.find(*node);
    if (!stored && matching != rules_by_key.end()) {
      for (const RuleLine* rule : matching->second) store_result(*rule);
    }
    graph.remove_node(*node);
  }
  sort_derived();
  return !untranslatable;
}

void SqlRun::store_result(const RuleLine& rule) {
  // PostgreSQL keeps a lock on every table a transaction created or dropped
  // until it ends, and has room for a few thousand.
  if (++rules_in_transaction == kRulesPerTransaction) {
    sql += "COMMIT;\nBEGIN;\n";
    rules_in_transaction = 0;
  }
  std::optional<SqlRuleResult> result = translate_rule(rule, tables, dialect, diagnostics, stage);
  if (!result) return;
  const std::string name = atom_name(rule.head);
  if (result->columns.size() > static_cast<size_t>(kSqlMaxColumns)) {
    diagnostics.error(rule.line, "rule '" + rule.text + "' yields " +
                                     count_of(static_cast<int64_t>(result->columns.size()), "column") +
                                     ", more than an SQL table of the script holds (" +
                                     std::to_string(kSqlMaxColumns) + "); the script is not written");
    untranslatable = true;
    return;
  }
  SqlRelation* existing = tables.find(name);
  if (existing && !existing->derived) {
    diagnostics.warning(rule.line, "the result '" + name + "' names a stored table, which rules never change; it is dropped");
    return;
  }
  if (!existing) return create_derived(name, *result);
  const auto have = static_cast<int64_t>(existing->columns.size());
  const auto got = static_cast<int64_t>(result->columns.size());
  if (have != got) {
    diagnostics.warning(rule.line, "rule '" + rule.text + "' yields " + count_of(got, "column") + " but table '" +
                                       name + "' has " + count_of(have, "column") +
                                       "; its rows are merged column by column");
  }
  merge(rule, *existing, *result);
}

void SqlRun::create_derived(const std::string& name, const SqlRuleResult& result) {
  const std::string position = std::to_string(tables.all().size() + 1);
  SqlRelation table{name, "datalog_w" + position, result.columns, result.may_be_empty, true};
  sql += create_table("TEMP ", table.sql_table, table.columns.size()) + insert_result(table.sql_table, result);
  tables.add(std::move(table));
}

// The result's rows before its first empty first cell that the table does
// not hold (row for row over the table's width, missing cells read as
// empty; a wider row is never held) are added after the table's own rows
// before its first empty first cell, in the result's order.
void SqlRun::merge(const RuleLine& rule, SqlRelation& table, const SqlRuleResult& result) {
  if (table.columns[0].empty()) {
    // Such a table holds no row; the union writes the first row it adds
    // into the header, so the names after it depend on the rows.
    diagnostics.error(rule.line, "rule '" + rule.text + "' merges into table '" + table.name +
                                     "', whose first column has no name: a run takes its column names from "
                                     "the first row it adds, which the script cannot know; the script is not written");
    untranslatable = true;
    return;
  }
  const size_t have = table.columns.size();
  const size_t got = result.columns.size();
  sql += create_table("TEMP ", "datalog_result", got) + insert_result("datalog_result", result);
  sql += create_table("TEMP ", "datalog_added", have);
  std::string cells;
  std::string held;
  for (size_t k = 0; k < have; ++k) {
    const std::string c = "c" + std::to_string(k);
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
  sql += "INSERT INTO datalog_added (" + column_list(have) + ") SELECT (SELECT COALESCE(MAX(ord), 0) FROM " +
         table.sql_table + ") + ROW_NUMBER() OVER (ORDER BY r.ord)" + cells + " FROM " + from + where + ";\n";
  if (table.may_be_empty[0]) {
    sql += "DELETE FROM " + table.sql_table + " WHERE ord >= (SELECT MIN(ord) FROM " + table.sql_table +
           " WHERE c0 = '');\n";
  }
  sql += "INSERT INTO " + table.sql_table + " (" + column_list(have) + ") SELECT " + column_list(have) +
         " FROM datalog_added;\nDROP TABLE datalog_added;\nDROP TABLE datalog_result;\n";
  for (size_t k = 0; k < have; ++k) table.may_be_empty[k] = table.may_be_empty[k] || k >= got || result.may_be_empty[k];
  // The table's rows past its first empty first cell are gone, and every
  // added row has a first cell.
  table.may_be_empty[0] = false;
}

void SqlRun::sort_derived() {
  for (const auto& table : tables.all()) {
    if (!table->derived) continue;
    const std::string final_table = "datalog_t" + table->sql_table.substr(std::string("datalog_w").size());
    const std::string columns = column_list(table->columns.size());
    sql += create_table("", final_table, table->columns.size());
    sql += "INSERT INTO " + final_table + " (" + columns + ") SELECT ROW_NUMBER() OVER (ORDER BY c0" +
           sql_byte_order(dialect) + ", ord)" + columns.substr(3) + " FROM " + table->sql_table + " AS w" +
           (table->may_be_empty[0] ? " WHERE " + before_first_empty("w", table->sql_table) : "") + ";\n";
    sql += "DROP TABLE " + table->sql_table + ";\n";
    table->sql_table = final_table;
  }
}
