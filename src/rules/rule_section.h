// The rule section of the input, cut into rule lines: the one reader that the
// graph builder and the driver share, so that both see every line alike and
// number it by its place in the file.
#pragma once

#include <optional>
#include <vector>

#include "database/database.h"
#include "rules/rule_line.h"

// The rule lines of the input, or nothing when it cannot be opened (reported,
// with `console_text` written to the console).
std::optional<std::vector<RuleLine>> read_rules(Database& db, const char* console_text);
