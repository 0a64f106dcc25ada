#include "rules/rule_index.h"

namespace {

void sort_unique(std::vector<std::string_view>& texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  texts.shrink_to_fit();
}

// Calls add(atom) on each table atom of `rule` that differs from the one
// before it: a long body that repeats one atom gives it once, before the
// sort that drops every repeat.
template <typename Add>
void each_new_atom(const RuleLine& rule, Add&& add) {
  std::string_view last;
  for (const std::string_view item : rule.items()) {
    if (!is_table_atom(item) || item == last) continue;
    last = item;
    add(item);
  }
}

}  // namespace

RuleIndex::RuleIndex(const RuleLines& rules) {
  // Counted first, so that no list is held twice while it grows.
  size_t rule_count = 0;
  size_t atom_count = 0;
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule()) continue;
    ++rule_count;
    each_new_atom(rule, [&atom_count](std::string_view) { ++atom_count; });
  }
  heads.reserve(rule_count);
  first_head_of_table.reserve(rule_count);
  atoms.reserve(atom_count);
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule()) continue;
    heads.push_back(rule.head());
    first_head_of_table.push_back({rule.table_name(), rule.head()});
    each_new_atom(rule, [this](std::string_view atom) { atoms.push_back(atom); });
  }
  sort_unique(heads);
  sort_unique(atoms);
  // A stable sort keeps each table's rules in file order: its first is kept.
  const auto by_table = [](const TableHead& a, const TableHead& b) { return a.table < b.table; };
  std::stable_sort(first_head_of_table.begin(), first_head_of_table.end(), by_table);
  const auto same_table = [](const TableHead& a, const TableHead& b) { return a.table == b.table; };
  first_head_of_table.erase(std::unique(first_head_of_table.begin(), first_head_of_table.end(), same_table),
                            first_head_of_table.end());
  first_head_of_table.shrink_to_fit();
}

const std::string_view* RuleIndex::first_head_of(std::string_view table_name) const {
  const auto found = std::lower_bound(first_head_of_table.begin(), first_head_of_table.end(), table_name,
                                      [](const TableHead& entry, std::string_view name) { return entry.table < name; });
  return found == first_head_of_table.end() || found->table != table_name ? nullptr : &found->head;
}

const std::string_view* RuleIndex::head_meant_by(std::string_view atom) const {
  if (is_head(atom)) return nullptr;
  return first_head_of(atom_name(atom));
}

std::vector<std::string_view> table_atoms(const RuleLine& rule) {
  std::vector<std::string_view> atoms;
  atoms.reserve(static_cast<size_t>(std::count_if(rule.items().begin(), rule.items().end(), is_table_atom)));
  for (const std::string_view item : rule.items()) {
    if (is_table_atom(item)) atoms.push_back(item);
  }
  return atoms;
}
