// Holds `datalog --recursive` (semi-naive, by components) to the naive
// fixpoint (naive_fixpoint.h) on random programs of the plain forms
// (random_program.h): recursion, joins, constants in atoms, products,
// integer comparisons and bindings. Every derived table of the output file
// must hold exactly the naive set, each row once: a recursive component's
// tables in the order of the whole row, the others sorted by their first
// column. The same check must catch a fixpoint whose rounds let a row in
// once per derivation.

#include "evaluation/fixpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "evaluation/derived_tables.h"
#include "evaluation/rule_evaluation.h"
#include "naive_fixpoint.h"
#include "random_program.h"
#include "saved_tables.h"
#include "session_fixture.h"
#include "temp_file.h"

namespace random_datalog {
namespace {

// The derived tables on a cycle of "a rule for it reads": those of recursive
// components, sorted by the whole row.
std::set<std::string> recursive_tables(const std::vector<Rule>& rules) {
  std::map<std::string, std::set<std::string>> reads;
  for (const Rule& rule : rules) {
    for (const Atom& atom : rule.atoms) reads[rule.head.table].insert(atom.table);
  }
  std::set<std::string> recursive;
  for (const auto& [start, first] : reads) {
    std::set<std::string> seen;
    std::vector<std::string> next(first.begin(), first.end());
    while (!next.empty()) {
      const std::string table = next.back();
      next.pop_back();
      if (!seen.insert(table).second) continue;
      for (const std::string& further : reads[table]) next.push_back(further);
    }
    if (seen.count(start)) recursive.insert(start);
  }
  return recursive;
}

// How the derived tables of `got` differ from the naive fixpoint of
// `program`; empty when they do not.
std::string differences(const Program& program, const TableRows& got) {
  const Tables naive = NaiveFixpoint(program).run();
  const std::set<std::string> recursive = recursive_tables(program.rules);
  std::string found;
  for (const std::string& name : kDerivedTables) {
    if (!naive.count(name) || program.stored.count(name)) continue;
    const std::vector<Row> expected(naive.at(name).begin(), naive.at(name).end());
    const auto table = got.find(name);
    if (table == got.end()) {
      found += "table " + name + " is missing\n";
      continue;
    }
    const std::vector<Row>& rows = table->second;
    std::vector<Row> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    const bool by_first =
        std::is_sorted(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a[0] < b[0]; });
    if (sorted != expected) {
      found += "table " + name + " holds other rows than the naive fixpoint, or repeats one\n";
    } else if (recursive.count(name) ? rows != expected : !by_first) {
      found += "table " + name + " is out of order\n";
    }
  }
  return found;
}

TEST(Fixpoint, SemiNaiveGivesTheNaiveFixpointOnRandomPrograms) {
  size_t recursive_seen = 0;
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    const Program program = RandomProgram(seed, plain_forms()).program();
    const TempFile input("fixpoint_input.txt", program.input_text());
    const TempFile output("fixpoint_output.txt", "");
    std::ostringstream console, errors;
    ASSERT_EQ(run_program({"-q", "--recursive", input.name(), output.name()}, console, errors), 0)
        << input.read() << errors.str();
    EXPECT_EQ(differences(program, saved_tables(output.read())), "") << "seed " << seed << ":\n" << input.read();
    recursive_seen += recursive_tables(program.rules).size();
  }
  // The programs are recursive often enough to say something.
  EXPECT_GT(recursive_seen, 500u);
}

// The rules of `input` evaluated as datalog() does, but with each fixpoint's
// merges keeping a result's repeated rows, so that a round's new rows hold a
// row once per derivation: a broken delta. The database's tables, saved.
TableRows with_repeating_delta(const std::string& input) {
  TestSession test(input);
  test.session.semantics = RuleSemantics::recursive;
  test.fill_table();
  test.fill_Graph();
  DerivedTables derived;
  for (const ScheduleStep& step : test.program.schedule.steps) {
    derived.as_sets = !step.recursive;
    if (step.recursive) {
      evaluate_to_fixpoint(test.db, step, test.console, test.session.diagnostics, derived);
      continue;
    }
    for (const RuleLine* rule : step.rules) {
      std::optional<Table> ready = evaluate_rule(test.db, *rule, test.console, test.session.diagnostics, nullptr,
                                                 HeadProjection::by_head_variables);
      if (ready) store_result(test.db, test.session.diagnostics, *rule, ready->distinct(), derived);
    }
  }
  // As the run ends: the other derived tables sorted by their first column.
  for (Table* table : derived.new_tables) {
    if (!derived.sets.count(table)) table->sort_rows();
  }
  std::ostringstream saved;
  saved << "\n";
  for (const auto& table : test.db.get_tables()) {
    saved << "\n";
    table->print_to(saved);
  }
  return saved_tables(saved.str());
}

TEST(Fixpoint, TheReferenceCatchesADeltaThatKeepsRepeatedRows) {
  size_t caught = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    const Program program = RandomProgram(seed, plain_forms()).program();
    const TempFile input("fixpoint_broken_delta.txt", program.input_text());
    caught += !differences(program, with_repeating_delta(input.name())).empty();
  }
  EXPECT_GT(caught, 0u);
}

}  // namespace
}  // namespace random_datalog
