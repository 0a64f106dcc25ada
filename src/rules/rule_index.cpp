#include "rules/rule_index.h"

#include <algorithm>

RuleIndex::RuleIndex(const RuleLines& rules) {
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule()) continue;
    heads.insert(rule.head());
    first_head_of_table.emplace(rule.table_name(), rule.head());
    for (const std::string_view item : rule.items()) {
      if (is_table_atom(item)) atoms.insert(item);
    }
  }
}

const std::string_view* RuleIndex::head_meant_by(std::string_view atom) const {
  if (is_head(atom)) return nullptr;
  auto deriving = first_head_of_table.find(atom.substr(0, atom.find('(')));
  return deriving == first_head_of_table.end() ? nullptr : &deriving->second;
}

std::vector<std::string_view> table_atoms(const RuleLine& rule) {
  std::vector<std::string_view> atoms;
  atoms.reserve(static_cast<size_t>(std::count_if(rule.items().begin(), rule.items().end(), is_table_atom)));
  for (const std::string_view item : rule.items()) {
    if (is_table_atom(item)) atoms.push_back(item);
  }
  return atoms;
}
