#include "rules/rule_index.h"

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

std::vector<std::string> table_atoms(const RuleLine& rule) {
  std::vector<std::string> atoms;
  for (const std::string& item : rule.items) {
    if (is_table_atom(item)) atoms.push_back(item);
  }
  return atoms;
}
