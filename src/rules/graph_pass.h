// The graph pass: one node per distinct head text and body atom of the rule
// section, an edge from each body atom to its rule's head, created in file
// order. It is also the one place that reports what is wrong with a rule line,
// so that each problem is told once however often the line is read; the
// diagnostics of one line come in the order of their columns, and a block of
// lines without "<-" (a table that lacks the empty line before it) gets one.
// It also tells when the input has no rules or no tables. Comment lines get
// no node and no word.
#pragma once

#include <vector>

#include "database/database.h"
#include "graph/graph.h"
#include "rules/rule_index.h"
#include "rules/rule_line.h"
#include "rules/schedule.h"

// Adds every rule to `graph`, in file order, and reports, once, what is wrong
// with each line; `db` holds the stored tables. The caller opens the rule
// section's scope of diagnostics, which the later passes over the rules
// share.
// --recursive leaves out the warnings about what only a plain run does.
void add_rules_to_graph(const Database& db, const RuleLines& rules, Graph& graph, Diagnostics& diagnostics,
                        RuleSemantics semantics = RuleSemantics::plain);
