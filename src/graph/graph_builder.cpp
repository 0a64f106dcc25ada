// The graph builder: one node per distinct head text and body atom of the rule
// section, an edge from each body atom to its rule's head, created in file
// order. It is also the one place that reports what is wrong with a rule line,
// so that each problem is told once however often the line is read.

#include <unordered_map>
#include <unordered_set>

#include "database/database.h"
#include "evaluation/rule_line.h"

namespace {

// The head text and table names of the rules, for the warnings that need the
// whole rule section.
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
    const std::string outcome = index.is_node(rule.key)
                                    ? "it is evaluated with the rules for '" + rule.key + "'"
                                    : "nothing is written '" + rule.key + "', so it is never evaluated";
    diagnostics.warning(rule.line, "text between the head's ')' and '<-' makes the head '" + rule.head +
                                       "' differ from its key '" + rule.key + "': " + outcome);
  }
  if (db.find_table(rule.table_name)) {
    diagnostics.warning(rule.line, "rule derives the stored table '" + rule.table_name +
                                       "', which rules never change: it is not evaluated");
  }
}

void report_atoms(const RuleLine& rule, const RuleIndex& index, Diagnostics& diagnostics) {
  for (const std::string& item : rule.items) {
    if (!is_table_atom(item) || index.heads.count(item)) continue;
    auto deriving = index.first_head_of_table.find(atom_name(item));
    if (deriving == index.first_head_of_table.end()) continue;
    diagnostics.warning(rule.line, "body atom '" + item +
                                       "' is written like no rule head, so it is not evaluated after "
                                       "the rules that derive '" + deriving->first +
                                       "'; did you mean '" + deriving->second + "'?");
  }
}

// Reports, once, an error for a line outside the rule syntax and the warnings
// a rule deserves.
void report_rule_line(const RuleLine& rule, const RuleIndex& index, const Database& db,
                      Diagnostics& diagnostics) {
  if (!rule.is_rule()) {
    diagnostics.error(rule.line, rule.problem + "; the line is skipped");
    return;
  }
  for (const std::string& warning : rule_line_warnings(rule)) diagnostics.warning(rule.line, warning);
  report_head(rule, index, db, diagnostics);
  report_atoms(rule, index, diagnostics);
}

}  // namespace

std::vector<RuleLine> Database::read_rules() {
  std::vector<RuleLine> rules;
  for (std::string line = in.next(); !line.empty(); line = in.next()) {
    rules.push_back(read_rule_line(std::move(line), in.line_number()));
  }
  if (in.read_failed()) diagnostics.file_error(file_name, "cannot read input file", in.error());
  in.close();
  return rules;
}

void Database::fill_Graph() {
  if (!open_input("\nFile Open Faild in fill_Graph!\n")) {
    in.close();
    return;
  }
  const std::vector<RuleLine> rules = read_rules();
  const RuleIndex index(rules);
  int32_t next_number = 1;
  for (const RuleLine& rule : rules) {
    report_rule_line(rule, index, *this, diagnostics);
    if (!rule.is_rule()) continue;
    if (!graph.has_node(rule.head)) graph.add_node(rule.head, next_number++);
    for (const std::string& item : rule.items) {
      if (!is_table_atom(item)) continue;
      if (!graph.has_node(item)) graph.add_node(item, next_number++);
      graph.add_edge(item, rule.head);
    }
  }
}
