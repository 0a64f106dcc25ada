// Rule lines cut for a test as the rule section's reader cuts them: the
// returned lines own the text that their pieces view, so a test keeps them
// while it reads a line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_line.h"

// Lines numbered on from `first_line`, in lines of their own.
inline RuleLines cut_lines(const std::vector<std::string>& texts, int first_line = 1) {
  auto lines = std::make_shared<TextLines>();
  for (const std::string& text : texts) lines->push_back(text);
  return cut_rule_lines(std::move(lines), first_line);
}

// One line, numbered `line`, in lines of its own.
inline RuleLines cut_line(const std::string& text, int line = 1) { return cut_lines({text}, line); }

// A rule's body items as strings, to compare with a list of them.
inline std::vector<std::string> item_texts(const RuleLine& rule) {
  std::vector<std::string> texts;
  for (const std::string_view item : rule.items()) texts.emplace_back(item);
  return texts;
}

// A rule's item columns, in order.
inline std::vector<int> item_columns(const RuleLine& rule) {
  std::vector<int> columns;
  for (size_t k = 0; k < rule.items().size(); ++k) columns.push_back(rule.item_column(k));
  return columns;
}
