#include "sql/sql_set_query.h"

#include <unordered_map>
#include <unordered_set>

#include "text/scanning.h"

namespace {

// The value of each variable and the conditions on the rows.
class SetQuery {
 public:
  SetQuery(const RulePlan& plan, const std::vector<std::string>& sources, const SqlRelations& tables,
           SqlDialect dialect)
      : plan(plan), tables(tables), dialect(dialect) {
    for (size_t k = 0; k < plan.atoms.size(); ++k) add_atom(plan.atoms[k], k, sources[k]);
    for (const Comparison& step : plan.steps) add_step(step);
  }

  std::string select() {
    for (const TermComparison& test : plan.tests) {
      conditions.push_back(sql_cells_compare(dialect, value_of(test.left), test.op, value_of(test.right)));
    }
    for (size_t k = 0; k < plan.negations.size(); ++k) add_negation(plan.negations[k], k);
    std::string exprs;
    for (size_t k = 0; k < plan.head_variables.size(); ++k) {
      exprs += (k ? ", " : "") + head_value(k);
    }
    std::string where;
    for (const std::string& condition : conditions) where += (where.empty() ? " WHERE " : " AND ") + condition;
    return "SELECT " + exprs + (from.empty() ? "" : " FROM " + from) + where;
  }

 private:
  // An atom's own conditions: its constants, and the columns of a variable
  // that it names twice.
  std::vector<std::string> selections(const AtomPlan& atom, const std::string& alias) const {
    std::vector<std::string> out;
    for (const auto& [column, text] : atom.constants) {
      out.push_back(alias + ".c" + std::to_string(column) + " = " + sql_literal(dialect, text));
    }
    for (const auto& [first, later] : atom.equal_columns) {
      out.push_back(alias + ".c" + std::to_string(first) + " = " + alias + ".c" + std::to_string(later));
    }
    return out;
  }

  std::string value_of(const Term& term) const {
    return term.is_constant() ? sql_literal(dialect, term.text) : values.at(term.text);
  }

  // The k-th column of the result: in the standard reading a head term (a
  // constant, or the column it takes its cells from), else a variable.
  std::string head_value(size_t k) const {
    if (plan.head_terms.empty()) return values.at(plan.head_variables[k]);
    const RulePlan::HeadTerm& term = plan.head_terms[k];
    return term.constant ? sql_literal(dialect, term.source) : values.at(term.source);
  }

  // A negated atom keeps the rows that no row of its table matches, on its
  // variables' cells, its constants and its repeated variables.
  void add_negation(const AtomPlan& atom, size_t k) {
    std::string alias = "n";  // appended: g++ 12 warns of a false overlap in "n" + ...
    alias += std::to_string(k + 1);
    std::vector<std::string> matches = selections(atom, alias);
    for (int32_t column : atom.wcols) {
      matches.push_back(alias + ".c" + std::to_string(column) + " = " +
                        values.at(atom.terms[static_cast<size_t>(column)]));
    }
    std::string where;
    for (const std::string& match : matches) where += (where.empty() ? " WHERE " : " AND ") + match;
    conditions.push_back("NOT EXISTS (SELECT 1 FROM " + tables.of(atom.source).sql_table + " AS " + alias + where +
                         ")");
  }

  void add_atom(const AtomPlan& atom, size_t k, const std::string& source) {
    const std::string alias = std::string(1, 'a') + std::to_string(k + 1);
    from += (from.empty() ? "" : ", ") + source + " AS " + alias;
    // Such an atom's working table keeps no row.
    if (atom.unnamed) conditions.emplace_back("1 = 0");
    for (const std::string& condition : selections(atom, alias)) conditions.push_back(condition);
    for (int32_t column : atom.wcols) {
      const std::string& variable = atom.terms[static_cast<size_t>(column)];
      const std::string cell = alias + ".c" + std::to_string(column);
      const auto [value, added] = values.emplace(variable, cell);
      if (!added) conditions.push_back(value->second + " = " + cell);
      from_atoms.insert(variable);
    }
  }

  // A binding joins on its column or adds it; a comparison filters the
  // atoms' columns of its name and tests the bindings before it now.
  void add_step(const Comparison& step) {
    if (step.op == Operator::equal) {
      const auto [value, added] = values.emplace(step.column, sql_literal(dialect, step.value));
      if (!added) conditions.push_back(value->second + " = " + sql_literal(dialect, step.value));
      if (!from_atoms.count(step.column)) bound.emplace(step.column, step.value);
      return;
    }
    if (from_atoms.count(step.column)) {
      conditions.push_back(sql_integer_comparison(dialect, values.at(step.column), step.op, step.number));
    }
    const auto binding = bound.find(step.column);
    if (binding != bound.end() && !order_holds(read_integer(binding->second), step.op, step.number)) {
      conditions.emplace_back("1 = 0");
    }
  }

  const RulePlan& plan;
  const SqlRelations& tables;
  SqlDialect dialect;
  std::string from;
  std::vector<std::string> conditions;
  std::unordered_map<std::string, std::string> values;
  std::unordered_set<std::string> from_atoms;
  std::unordered_map<std::string, std::string> bound;  // by bindings alone
};

}  // namespace

std::string set_query(const RulePlan& plan, const std::vector<std::string>& sources, const SqlRelations& tables,
                      SqlDialect dialect) {
  return SetQuery(plan, sources, tables, dialect).select();
}
