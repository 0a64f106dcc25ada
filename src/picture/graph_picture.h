// The dependency graph of a run as a Graphviz DOT picture. The graph is built
// by the graph pass, exactly as a run builds it, and then taken in the run's
// evaluation order without evaluating anything. The picture shows one node
// per atom text (stored tables, rule heads and other atoms each drawn their
// own way, with a legend), an edge from every body atom to its rule's head
// labelled with the rule lines, each head's step in the evaluation order, a
// dashed edge from an atom written unlike every head of its table to the head
// it probably meant, and the nodes a cycle leaves, with the cycle's lines.
// Every text is escaped by dot_text; the same input gives the same bytes.
#pragma once

#include <ostream>

#include "database/database.h"

// Writes the picture of the rule section of `input` to `out`, given the
// stored tables of `db` (their headers are enough), and reports what a run's
// graph pass and order would report; writes nothing when the input cannot be
// read.
void write_graph_picture(const Database& db, InputFile& input, Diagnostics& diagnostics, std::ostream& out);
