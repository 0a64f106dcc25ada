// The rule section of a run, read once into the value that every back end
// reads: the rule lines, each cut once, the atom texts of the dependency
// graph, and the schedule (schedule.h). fill_Graph builds it through the
// dependency graph, which stays inside the front end, and reports what there
// is to say about the rule section's form and order as it builds: the lines
// outside the syntax, each rule's warnings, and the atoms that read their own
// derivation. The cycles that left rules out are told by report_cycles, after
// the steps, so that a run's report ends with what it did not evaluate. The
// plain or recursive reading is chosen here, once; a back end takes the
// program as const and orders nothing itself.
//
// Negation enters through table_read (recursive_order.h): with --recursive
// an atom "!q(...)" is a negated dependency of its rule's component, which
// gives the steps after it a higher stratum (ScheduleStep::stratum), and a
// component that reads one of its own tables negated is a cycle through
// negation: it is left out of the steps with every component that reads its
// tables (LeftOut::Reason::in_negation_cycle and after_negation_cycle), and
// report_cycles tells of it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/input_file.h"
#include "diagnostics/diagnostics.h"
#include "rules/rule_line.h"
#include "rules/schedule.h"

struct Program {
  Program() = default;
  // The steps point into `rules`: a copy would point into the original.
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  Program(Program&&) = default;
  Program& operator=(Program&&) = default;

  // Whether the input could be read: without it there is no rule section,
  // and a view of the rules shows nothing.
  bool read = false;
  // Every line of the rule section, in file order.
  RuleLines rules;
  // The atom texts of the dependency graph, in the order it created them:
  // the k-th is the node numbered k + 1. They view the rule lines.
  std::vector<std::string_view> atoms;
  Schedule schedule;
};

// Reads the rule section of `input` into a program to be read with
// `semantics`, given the stored tables of `db`, reporting as above. An input
// that cannot be read gives an empty program that was not read (reported,
// with the graph builder's console text on `console`).
Program fill_Graph(const Database& db, InputFile& input, std::ostream& console, Diagnostics& diagnostics,
                   RuleSemantics semantics);

// Reports each cycle that left rules out, at its first rule line, with the
// lines of its other rules and its atoms; nothing when none did.
void report_cycles(const Program& program, Diagnostics& diagnostics);
