#include "rules/rule_section.h"

#include <exception>
#include <new>

#include "diagnostics/rule_messages.h"

RuleSectionScope::RuleSectionScope(Diagnostics& diagnostics)
    : diagnostics(diagnostics), exceptions_at_start(std::uncaught_exceptions()) {
  diagnostics.begin_scope(message::in_rule_section());
}

RuleSectionScope::~RuleSectionScope() {
  // Comparing counts, not testing for nonzero, lets a scope created during another exception's
  // unwinding still end normally; only an exception raised since construction abandons it.
  if (std::uncaught_exceptions() > exceptions_at_start) {
    diagnostics.abandon_scope();
    return;
  }
  try {
    diagnostics.end_scope();
  } catch (const std::bad_alloc&) {
    diagnostics.count_lost_report();
  }
}

std::optional<RuleLines> read_rules(InputFile& input, Diagnostics& diagnostics, std::ostream* console,
                                    const char* console_text) {
  InputFile::Lines lines = input.read_rule_section(diagnostics, console, console_text);
  if (!lines) return std::nullopt;
  return cut_rule_lines(std::move(lines));
}
