// The dependency graph as --recursive reads it, as a Graphviz DOT picture:
// one node per table that a rule names (stored tables, derived tables, and
// names of neither), an edge from each table a body reads to the table its
// rule derives, labelled with the rule lines, and each derived table's steps
// in the order of the components. Each recursive component is a box (a
// cluster) around its tables, saying its step and lines, and the edges by
// which its rules read its own tables are drawn bold and labelled as
// recursive. A negated read is dashed, and a step above the first stratum
// names its stratum; the rules a cycle through negation leaves out are drawn
// with their reads, their tables saying why they have no step. Every text is
// escaped by dot_text; the same input gives the same bytes.
#pragma once

#include <ostream>

#include "database/database.h"
#include "rules/program.h"

// Writes the picture of `program`, read with --recursive, to `out`, given the
// stored tables of `db` (their headers are enough); writes nothing when the
// input could not be read.
void write_table_picture(const Database& db, const Program& program, std::ostream& out);
