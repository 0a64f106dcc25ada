// A session over a test input whose console transcript and diagnostics are
// caught in strings, with the passes of a run as steps a test takes one by
// one.
#pragma once

#include <sstream>
#include <string>

#include "app/session.h"
#include "evaluation/driver.h"
#include "rules/program.h"
#include "rules/rule_section.h"

struct TestSession {
  std::ostringstream console, errors;
  Session session;
  Database& db = session.db;
  // What fill_Graph made of the rule section.
  Program program;

  explicit TestSession(const std::string& input_path) : session(console, errors, input_path) {}

  void fill_table() { db.fill_table(session.input, console, session.diagnostics); }
  void fill_table_headers() { db.fill_table_headers(session.input, console, session.diagnostics); }
  void fill_Graph() { program = ::fill_Graph(db, session.input, console, session.diagnostics, session.semantics); }
  void datalog() { ::datalog(db, program, console, session.diagnostics); }
  // The graph pass and the evaluation in the rule section's scope, as a run
  // takes them.
  void evaluate_rules() {
    const RuleSectionScope scope(session.diagnostics);
    fill_Graph();
    datalog();
  }
  void print_to_file(const std::string& path) { db.print_to_file(session.input, path, console, session.diagnostics); }
  int exit_status() const { return session.diagnostics.failed() ? 1 : 0; }
};
