// The rule section of the input, cut into rule lines: the one reader that the
// graph builder and the back ends share, so that all see every line alike and
// number it by its place in the file.
#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "database/input_file.h"
#include "rules/rule_line.h"

// The scope of the diagnostics about the rule section, which every pass over
// the rules of one run shares, so that at most so many of a kind are shown
// for the whole section: begun here, ended when this goes. Left by an
// exception (memory that ran out), the scope ends without telling how many
// diagnostics it did not show, which would need memory again: the exception
// is reported instead.
class RuleSectionScope {
 public:
  explicit RuleSectionScope(Diagnostics& diagnostics);
  // Ends the scope. A destructor may not throw: when memory runs out for the
  // lines that tell what the scope did not show, the run fails instead.
  ~RuleSectionScope();
  RuleSectionScope(const RuleSectionScope&) = delete;
  RuleSectionScope& operator=(const RuleSectionScope&) = delete;

 private:
  Diagnostics& diagnostics;
  int exceptions_at_start;
};

// The rule lines of the input, or nothing when it cannot be opened (reported,
// with `console_text` written to `console` when both are given).
std::optional<RuleLines> read_rules(InputFile& input, Diagnostics& diagnostics, std::ostream* console = nullptr,
                                    const char* console_text = nullptr);
