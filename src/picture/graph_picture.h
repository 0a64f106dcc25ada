// The dependency graph of a run as a Graphviz DOT picture: the program's atom
// texts and rules, exactly as a run reads them, taken in the steps of its
// schedule without evaluating anything. The picture shows one node
// per atom text (stored tables, rule heads and other atoms each drawn their
// own way, with a legend), an edge from every body atom to its rule's head
// labelled with the rule lines, each head's step in the evaluation order
// with the lines a run would skip and why (each rule is planned as the run
// plans it, over the headers of the tables), a dashed edge from an atom written unlike every head of its table to the
// head it probably meant, and the nodes a cycle leaves, with the cycle's lines. Every text is escaped by dot_text; the
// same input gives the same bytes.
#pragma once

#include <ostream>

#include "database/database.h"
#include "rules/program.h"

// Writes the picture of a plain run's `program` to `out`, given the stored
// tables of `db` (their headers are enough), and reports what the run's rule
// plans and cycles would report; writes nothing when the input could not be
// read. Each rule that can be evaluated adds the header of its result to
// `db`, as the rules after it would find the table.
void write_graph_picture(Database& db, const Program& program, Diagnostics& diagnostics, std::ostream& out);
