#include "rules/graph_pass.h"

#include <algorithm>

#include "diagnostics/input_messages.h"
#include "diagnostics/rule_messages.h"
#include "rules/rule_warnings.h"

namespace {

bool only_blanks(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

void check_head(const RuleLine& rule, const RuleIndex& index, const Database& db, std::vector<Finding>& findings) {
  if (rule.head_differs_from_key()) {
    const bool key_is_node = index.is_node(rule.key());
    const int after_key = static_cast<int>(rule.key().size()) + 1;
    // A line that no node stands for is never evaluated: an error.
    findings.push_back({after_key,
                        only_blanks(rule.head().substr(rule.key().size()))
                            ? message::head_differs_by_blank(rule.head(), rule.key(), key_is_node)
                            : message::head_differs_from_key(rule.head(), rule.key(), key_is_node),
                        !key_is_node});
  }
  if (db.find_table(rule.table_name())) findings.push_back({0, message::head_names_stored_table(rule.table_name())});
}

void check_atoms(const RuleLine& rule, const RuleIndex& index, std::vector<Finding>& findings) {
  for (size_t k = 0; k < rule.items().size(); ++k) {
    const std::string_view item = rule.items()[k];
    if (!is_table_atom(item)) continue;
    if (const std::optional<std::string_view> meant = index.head_meant_by(item)) {
      findings.push_back({rule.item_column(k), message::atom_unlike_head(item, atom_name(item), *meant)});
    }
  }
}

// Reports, once, the diagnostics a rule deserves, in the order of their
// columns.
void report_rule(const RuleLine& rule, const RuleIndex& index, const Database& db, RuleSemantics semantics,
                 Diagnostics& diagnostics) {
  const TableExists table_exists = [&](const std::string& name) {
    return db.find_table(name) != nullptr || index.derives(name);
  };
  // --recursive finds a table by its name, whatever the atom's text, and
  // projects on the head's variables: the atom texts and the head text's
  // substrings that mislead a plain run do not matter there.
  const bool plain = semantics == RuleSemantics::plain;
  std::vector<Finding> findings =
      rule_findings(rule, table_exists, plain ? HeadProjection::by_head_text : HeadProjection::by_head_variables);
  check_head(rule, index, db, findings);
  if (plain) check_atoms(rule, index, findings);
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.column < b.column; });
  for (const Finding& finding : findings) {
    // Repeats come after a scope's share of their kind: only counted.
    for (int64_t k = 0; k <= finding.repeats; ++k) {
      if (finding.error) {
        diagnostics.error(rule.line, finding.column, finding.message);
      } else {
        diagnostics.warning(rule.line, finding.column, finding.message);
      }
    }
  }
}

bool lacks_arrow(const RuleLine& rule) { return !rule.comment && rule.text().find("<-") == std::string::npos; }

// The lines from `first` on that have no "<-" and no ":-", up to the next
// line that is a rule or a comment.
size_t arrowless_block(const RuleLines& rules, size_t first) {
  size_t end = first;
  while (end < rules.size() && lacks_arrow(rules[end]) && rules[end].text().find(":-") == std::string::npos) ++end;
  return end - first;
}

// Reports the lines outside the rule syntax. A block of lines without "<-"
// is most often a table that lacks the empty line before it: one error for
// the block. Returns the lines reported.
size_t report_problem(const RuleLines& rules, size_t k, Diagnostics& diagnostics) {
  const RuleLine& rule = rules[k];
  const size_t colon_dash = rule.text().find(":-");
  if (lacks_arrow(rule) && colon_dash != std::string::npos) {
    diagnostics.error(rule.line, static_cast<int>(colon_dash) + 1,
                      message::rule_skipped(message::no_arrow_but_colon_dash()));
    return 1;
  }
  const size_t block = lacks_arrow(rule) ? arrowless_block(rules, k) : 1;
  if (block > 1) {
    diagnostics.error(rule.line, message::no_arrow_in_block(rule.line, rules[k + block - 1].line));
    return block;
  }
  diagnostics.error(rule.line, rule.problem_column, std::string(rule.problem()));
  return 1;
}

// Tells what the input lacks: its rules, its tables, or both. Tables that the
// loader could not load were reported as errors, which say more.
void report_missing_parts(const Database& db, const RuleLines& rules, Diagnostics& diagnostics) {
  const bool no_rules = std::all_of(rules.begin(), rules.end(), [](const RuleLine& rule) { return rule.comment; });
  const bool no_tables = db.get_tables().empty() && !diagnostics.failed();
  if (no_rules && no_tables) {
    diagnostics.input_warning(message::input_empty());
  } else if (no_rules) {
    diagnostics.input_warning(message::input_without_rules());
  } else if (no_tables) {
    diagnostics.input_warning(message::input_without_tables());
  }
}

}  // namespace

void add_rules_to_graph(const Database& db, const RuleLines& rules, Graph& graph, Diagnostics& diagnostics,
                        RuleSemantics semantics) {
  const RuleIndex index(rules);
  report_missing_parts(db, rules, diagnostics);
  size_t atoms = 0;
  for (const RuleLine& rule : rules) {
    if (rule.is_rule())
      atoms += static_cast<size_t>(std::count_if(rule.items().begin(), rule.items().end(), is_table_atom));
  }
  graph.reserve_edges(atoms);
  for (size_t k = 0; k < rules.size();) {
    const RuleLine& rule = rules[k];
    if (rule.comment) {
      ++k;
    } else if (!rule.is_rule()) {
      k += report_problem(rules, k, diagnostics);
    } else {
      report_rule(rule, index, db, semantics, diagnostics);
      graph.add_rule_atoms(rule.head(), [&rule](const auto& add) {
        for (const std::string_view item : rule.items()) {
          if (is_table_atom(item)) add(item);
        }
      });
      ++k;
    }
  }
}
