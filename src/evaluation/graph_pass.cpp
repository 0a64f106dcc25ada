/*
 * Indexes the heads and table atoms of the rules, then walks the lines again to report what is
 * wrong or doubtful in each and to add every rule to the graph. The index is whole before the
 * first line is checked, so an atom can be compared with a head that stands further down.
 * Database::fill_Graph starts the pass, and adds nothing when reading the rules gives no list.
 */
#include "evaluation/graph_pass.h"

#include "database/messages.h"
#include "evaluation/rule_section.h"
#include "text/console_texts.h"

RuleIndex::RuleIndex(const std::vector<RuleLine>& rules) {
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule()) continue;
    heads.insert(rule.head);
    // emplace keeps the entry already there, so the first head wins when several rules derive one
    // table.
    first_head_of_table.emplace(rule.table_name, rule.head);
    for (const std::string& item : rule.items) {
      if (is_table_atom(item)) atoms.insert(item);
    }
  }
}

// Null means there is nothing to report: the atom is itself a head, or no rule derives its table.
// With p(x,y) as the only head, the atom p(a,b) gives p(x,y). The pointer leads into the index and
// lives no longer than it.
const std::string* RuleIndex::head_meant_by(const std::string& atom) const {
  if (is_head(atom)) return nullptr;
  auto deriving = first_head_of_table.find(atom_name(atom));
  return deriving == first_head_of_table.end() ? nullptr : &deriving->second;
}

namespace {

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
    if (!is_table_atom(item)) continue;
    if (const std::string* meant = index.head_meant_by(item)) {
      diagnostics.warning(rule.line, message::atom_unlike_head(item, atom_name(item), *meant));
    }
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
  for (const std::string& warning : rule_line_warnings(rule)) diagnostics.warning(rule.line, warning);
  report_head(rule, index, db, diagnostics);
  report_atoms(rule, index, diagnostics);
}

}  // namespace

std::vector<std::string> table_atoms(const RuleLine& rule) {
  std::vector<std::string> atoms;
  for (const std::string& item : rule.items) {
    if (is_table_atom(item)) atoms.push_back(item);
  }
  return atoms;
}

void add_rules_to_graph(Database& db, const std::vector<RuleLine>& rules) {
  const RuleIndex index(rules);
  for (const RuleLine& rule : rules) {
    report_rule_line(rule, index, db, db.get_diagnostics());
    // A line that is no rule has been reported just above and leaves no node or edge.
    if (rule.is_rule()) db.get_graph().add_rule(rule.head, table_atoms(rule));
  }
}

void Database::fill_Graph() {
  const std::optional<std::vector<RuleLine>> rules = read_rules(*this, console_text::kOpenFailedGraph);
  if (rules) add_rules_to_graph(*this, *rules);
}
