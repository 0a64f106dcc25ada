// What a rule line says and what it does can differ without breaking the
// syntax: blanks become part of names, a comparison tests no column or no
// number, a head variable is bound by no column, the head keeps a column by
// its substring test or lists its variables in another order than the
// result's columns. Each finding is about one piece of the line: an error
// when the run ignores that piece, else a warning.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rules/rule_line.h"

// One diagnostic and the 1-based column of the piece it is about (0 when it
// is about the whole rule).
struct Finding {
  int column = 0;
  std::string message;
  bool error = false;  // the piece is ignored by the run
  // How many more findings of its kind the rule has after this one: beyond
  // what a scope shows of a kind, they are only counted, so they are kept as
  // a count, not each with its message.
  int64_t repeats = 0;
};

// Whether a table of this name is stored or derived by some rule, so that an
// atom whose name really begins with a blank is not reported.
using TableExists = std::function<bool(const std::string&)>;

// The diagnostics a rule deserves by its own text, from left to right. The
// findings about the columns the head keeps are those of the projection by
// the head's text alone.
std::vector<Finding> rule_findings(const RuleLine& rule, const TableExists& table_exists,
                                   HeadProjection projection = HeadProjection::by_head_text);
