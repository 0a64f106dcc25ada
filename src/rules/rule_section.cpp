#include "rules/rule_section.h"

std::optional<std::vector<RuleLine>> read_rules(Database& db, const char* console_text) {
  const std::vector<std::string>* lines = db.read_rule_section(console_text);
  if (!lines) return std::nullopt;
  std::vector<RuleLine> rules;
  rules.reserve(lines->size());
  int line_number = 0;
  for (const std::string& line : *lines) rules.push_back(read_rule_line(line, ++line_number));
  return rules;
}
