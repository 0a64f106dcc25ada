#include "rules/graph_pass.h"

#include <algorithm>

#include "database/messages.h"
#include "rules/rule_section.h"
#include "rules/rule_warnings.h"
#include "text/console_texts.h"

RuleIndex::RuleIndex(const std::vector<RuleLine>& rules) {
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule()) continue;
    heads.insert(rule.head);
    first_head_of_table.emplace(rule.table_name, rule.head);
    for (const std::string& item : rule.items) {
      if (is_table_atom(item)) atoms.insert(item);
    }
  }
}

const std::string* RuleIndex::head_meant_by(const std::string& atom) const {
  if (is_head(atom)) return nullptr;
  auto deriving = first_head_of_table.find(atom_name(atom));
  return deriving == first_head_of_table.end() ? nullptr : &deriving->second;
}

namespace {

bool only_blanks(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

void check_head(const RuleLine& rule, const RuleIndex& index, const Database& db, std::vector<Finding>& findings) {
  if (rule.head_differs_from_key()) {
    const bool key_is_node = index.is_node(rule.key);
    const int after_key = static_cast<int>(rule.key.size()) + 1;
    findings.push_back({after_key, only_blanks(rule.head.substr(rule.key.size()))
                                       ? message::head_differs_by_blank(rule.head, rule.key, key_is_node)
                                       : message::head_differs_from_key(rule.head, rule.key, key_is_node)});
  }
  if (db.find_table(rule.table_name)) findings.push_back({0, message::head_names_stored_table(rule.table_name)});
}

void check_atoms(const RuleLine& rule, const RuleIndex& index, std::vector<Finding>& findings) {
  for (size_t k = 0; k < rule.items.size(); ++k) {
    const std::string& item = rule.items[k];
    if (!is_table_atom(item)) continue;
    if (const std::string* meant = index.head_meant_by(item)) {
      findings.push_back({rule.item_columns[k], message::atom_unlike_head(item, atom_name(item), *meant)});
    }
  }
}

// Reports, once, an error for a line outside the rule syntax and the warnings
// a rule deserves, in the order of their columns.
void report_rule_line(const RuleLine& rule, const RuleIndex& index, const Database& db,
                      Diagnostics& diagnostics) {
  if (rule.comment) return;
  if (!rule.is_rule()) {
    diagnostics.error(rule.line, rule.problem_column, rule.problem);
    return;
  }
  const TableExists table_exists = [&](const std::string& name) {
    return db.find_table(name) != nullptr || index.derives(name);
  };
  std::vector<Finding> findings = rule_warnings(rule, table_exists);
  check_head(rule, index, db, findings);
  check_atoms(rule, index, findings);
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.column < b.column; });
  for (const Finding& finding : findings) {
    // Repeats come after a scope's share of their kind: only counted.
    for (int64_t k = 0; k <= finding.repeats; ++k) diagnostics.warning(rule.line, finding.column, finding.message);
  }
}

}  // namespace

std::vector<std::string> table_atoms(const RuleLine& rule) {
  std::vector<std::string> atoms;
  for (const std::string& item : rule.items) {
    if (is_table_atom(item)) atoms.push_back(item);
  }
  return atoms;
}

void add_rules_to_graph(const Database& db, const std::vector<RuleLine>& rules, Graph& graph,
                        Diagnostics& diagnostics) {
  const RuleIndex index(rules);
  for (const RuleLine& rule : rules) {
    report_rule_line(rule, index, db, diagnostics);
    if (rule.is_rule()) graph.add_rule(rule.head, table_atoms(rule));
  }
}

void fill_Graph(const Database& db, InputFile& input, Graph& graph, std::ostream& console, Diagnostics& diagnostics) {
  const std::optional<std::vector<RuleLine>> rules =
      read_rules(input, diagnostics, &console, console_text::kOpenFailedGraph);
  if (rules) add_rules_to_graph(db, *rules, graph, diagnostics);
}
