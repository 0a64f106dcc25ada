#include "sql/sql_set_query.h"

#include <unordered_map>
#include <unordered_set>

#include "sql/sql_atom_conditions.h"
#include "text/scanning.h"

namespace {

// The value of each variable and the conditions on the rows.
class SetQuery {
 public:
  SetQuery(const RulePlan& plan, const std::vector<std::string>& sources, const SqlRelations& tables,
           SqlDialect dialect)
      : plan(plan), tables(tables), dialect(dialect) {
    for (size_t k = 0; k < plan.atoms.size(); ++k) add_atom(plan.atoms[k], k, sources[k]);
    for (const PlanStep& step : plan.steps) add_step(step);
  }

  std::string select() {
    for (const TermComparison& test : plan.tests) {
      conditions.push_back(sql_cells_compare(dialect, value_of(test.left), test.op, value_of(test.right)));
    }
    add_negations();
    std::string exprs;
    for (size_t k = 0; k < plan.head_variables.size(); ++k) {
      exprs += (k ? ", " : "") + head_value(k);
    }
    return "SELECT " + exprs + (from.empty() ? "" : " FROM " + from) + where_clause(conditions);
  }

 private:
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

  void add_negations() {
    const auto value_of_variable = [this](const std::string& variable) { return values.at(variable); };
    for (size_t k = 0; k < plan.negations.size(); ++k) {
      const AtomPlan& atom = plan.negations[k];
      conditions.push_back(negation_clause(atom, k, tables.of(atom.source).sql_table, value_of_variable, dialect));
    }
  }

  void add_atom(const AtomPlan& atom, size_t k, const std::string& source) {
    const std::string alias = std::string(1, 'a') + std::to_string(k + 1);
    from += (from.empty() ? "" : ", ") + source + " AS " + alias;
    // Such an atom's working table keeps no row.
    if (atom.unnamed()) conditions.emplace_back("1 = 0");
    for (std::string& condition : atom_selections(atom, alias, dialect)) conditions.push_back(std::move(condition));
    const AtomReading reading = atom.read();
    for (int32_t column : reading.wcols) {
      const std::string variable(reading.terms[static_cast<size_t>(column)]);
      const std::string cell = alias + ".c" + std::to_string(column);
      const auto [value, added] = values.emplace(variable, cell);
      if (!added) conditions.push_back(value->second + " = " + cell);
      from_atoms.insert(variable);
    }
  }

  // A binding joins on its column or adds it; a comparison filters the
  // atoms' columns of its name and tests the bindings before it now.
  void add_step(const PlanStep& step) {
    const std::string column(step.column);
    if (step.op == Operator::equal) {
      const auto [value, added] = values.emplace(column, sql_literal(dialect, step.value));
      if (!added) conditions.push_back(value->second + " = " + sql_literal(dialect, step.value));
      if (!from_atoms.count(column)) bound.emplace(column, step.value);
      return;
    }
    if (from_atoms.count(column)) {
      conditions.push_back(sql_integer_comparison(dialect, values.at(column), step.op, step.number));
    }
    const auto binding = bound.find(column);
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
