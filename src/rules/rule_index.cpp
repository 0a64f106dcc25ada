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
  first_of_table.reserve(rule_count);
  atoms.reserve(atom_count);
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule()) continue;
    heads.push_back(&rule);
    first_of_table.push_back(&rule);
    each_new_atom(rule, [this](std::string_view atom) { atoms.push_back(atom); });
  }
  sort_unique(atoms);
  // The lines lie in file order, so that a rule's place breaks the ties: the
  // first of each head and of each table is kept.
  std::sort(heads.begin(), heads.end(), [](const RuleLine* a, const RuleLine* b) {
    return a->head() != b->head() ? a->head() < b->head() : a < b;
  });
  heads.erase(std::unique(heads.begin(), heads.end(),
                          [](const RuleLine* a, const RuleLine* b) { return a->head() == b->head(); }),
              heads.end());
  heads.shrink_to_fit();
  std::sort(first_of_table.begin(), first_of_table.end(), [](const RuleLine* a, const RuleLine* b) {
    return a->table_name() != b->table_name() ? a->table_name() < b->table_name() : a < b;
  });
  first_of_table.erase(
      std::unique(first_of_table.begin(), first_of_table.end(),
                  [](const RuleLine* a, const RuleLine* b) { return a->table_name() == b->table_name(); }),
      first_of_table.end());
  first_of_table.shrink_to_fit();
}

bool RuleIndex::is_head(std::string_view text) const {
  const auto found = std::lower_bound(heads.begin(), heads.end(), text,
                                      [](const RuleLine* rule, std::string_view head) { return rule->head() < head; });
  return found != heads.end() && (*found)->head() == text;
}

const RuleLine* RuleIndex::first_rule_of(std::string_view table_name) const {
  const auto found =
      std::lower_bound(first_of_table.begin(), first_of_table.end(), table_name,
                       [](const RuleLine* rule, std::string_view name) { return rule->table_name() < name; });
  return found == first_of_table.end() || (*found)->table_name() != table_name ? nullptr : *found;
}

std::optional<std::string_view> RuleIndex::head_meant_by(std::string_view atom) const {
  if (is_head(atom)) return std::nullopt;
  const RuleLine* first = first_rule_of(atom_name(atom));
  if (!first) return std::nullopt;
  return first->head();
}
