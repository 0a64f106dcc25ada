// One rule into one table: each body atom becomes a working table whose
// columns are named after its variables (constants select rows and drop their
// column), comparisons filter those tables or add one-row binding tables, the
// tables are joined left to right, and the head keeps the columns it names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/database.h"
#include "evaluation/rule_line.h"

// The source table of an atom, checked against the atom's terms; null (with
// the reason reported at the atom's column) when the rule cannot use it.
const Table* atom_source(Database& db, const RuleLine& rule, const Piece& atom,
                         const std::vector<std::string>& terms);

// The rule's table, printed between banners; nothing when the rule cannot be
// evaluated (the reason is reported).
std::optional<Table> evaluate_rule(Database& db, const RuleLine& rule);
