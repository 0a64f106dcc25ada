// The graph pass: one node per distinct head text and body atom of the rule
// section, an edge from each body atom to its rule's head, created in file
// order. It is also the one place that reports what is wrong with a rule line,
// so that each problem is told once however often the line is read.

#include <unordered_map>
#include <unordered_set>

#include "database/database.h"
#include "database/messages.h"
#include "evaluation/rule_section.h"
#include "text/console_texts.h"

namespace {

// The head texts and table names of the rules, for the warnings that need
// the whole rule section.
struct RuleIndex {
  std::unordered_set<std::string> heads;
  std::unordered_set<std::string> atoms;
  std::unordered_map<std::string, std::string> first_head_of_table;

  explicit RuleIndex(const std::vector<RuleLine>& rules) {
    for (const RuleLine& rule : rules) {
      if (!rule.is_rule()) continue;
      heads.insert(rule.head);
      first_head_of_table.emplace(rule.table_name, rule.head);
      for (const std::string& item : rule.items) {
        if (is_table_atom(item)) atoms.insert(item);
      }
    }
  }
  bool is_node(const std::string& text) const { return heads.count(text) || atoms.count(text); }
};

void report_head(const RuleLine& rule, const RuleIndex& index, const Database& db,
                 Diagnostics& diagnostics) {
  if (rule.head_differs_from_key()) {
    diagnostics.warning(rule.line, message::head_differs_from_key(rule.head, rule.key, index.is_node(rule.key)));
  }
  if (db.find_table(rule.table_name)) {
    diagnostics.warning(rule.line, message::head_names_stored_table(rule.table_name));
  }
}

void report_atoms(const RuleLine& rule, const RuleIndex& index, Diagnostics& diagnostics) {
  for (const std::string& item : rule.items) {
    if (!is_table_atom(item) || index.heads.count(item)) continue;
    auto deriving = index.first_head_of_table.find(atom_name(item));
    if (deriving == index.first_head_of_table.end()) continue;
    diagnostics.warning(rule.line, message::atom_unlike_head(item, deriving->first, deriving->second));
  }
}

// Reports, once, an error for a line outside the rule syntax and the warnings
// a rule deserves.
void report_rule_line(const RuleLine& rule, const RuleIndex& index, const Database& db,
                      Diagnostics& diagnostics) {
  if (!rule.is_rule()) {
    diagnostics.error(rule.line, rule.problem);
    return;
  }
  report_rule_line_warnings(rule, [&](const std::string& warning) { diagnostics.warning(rule.line, warning); });
  report_head(rule, index, db, diagnostics);
  report_atoms(rule, index, diagnostics);
}

std::vector<std::string> table_atoms(const RuleLine& rule) {
  std::vector<std::string> atoms;
  for (const std::string& item : rule.items) {
    if (is_table_atom(item)) atoms.push_back(item);
  }
  return atoms;
}

}  // namespace

void Database::fill_Graph() {
  // The driver reports into the same scope and ends it.
  diagnostics.begin_scope(message::in_rule_section());
  const std::optional<std::vector<RuleLine>> rules = read_rules(*this, console_text::kOpenFailedGraph);
  if (!rules) return;
  const RuleIndex index(*rules);
  for (const RuleLine& rule : *rules) {
    report_rule_line(rule, index, *this, diagnostics);
    if (rule.is_rule()) graph.add_rule(rule.head, table_atoms(rule));
  }
}
