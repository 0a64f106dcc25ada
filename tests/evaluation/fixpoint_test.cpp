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

// An atom of variables only.
Atom atom_of(const std::string& table, const std::vector<std::string>& variables) {
  Atom made{table, {}, false};
  for (const std::string& variable : variables) made.terms.push_back(Term::named(variable));
  return made;
}

// Andersen's points-to analysis over random facts: address-of (e), copies
// (f), loads (g) and stores (h) into the mutually recursive p and its heap q,
// whose rules join three atoms in a random body order. A few loads and
// stores beside many facts and derived rows, so that a round's join may take
// a small stored table before the new rows, and the same table is read
// twice in one body, before and after the atom that reads the new rows.
Program points_to_program(unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const size_t variables = 3 + pick(12);
  const auto facts = [&](size_t count) {
    std::set<Row> rows;
    for (size_t k = 0; k < count; ++k) rows.insert({std::to_string(pick(variables)), std::to_string(pick(variables))});
    return rows;
  };
  Program program;
  program.widths = {{"e", 2}, {"f", 2}, {"g", 2}, {"h", 2}, {"p", 2}, {"q", 2}};
  program.levels = {{"p", 1}, {"q", 1}};
  program.stored = {{"e", facts(variables)},
                    {"f", facts(variables + pick(variables))},
                    {"g", facts(1 + pick(4))},
                    {"h", facts(1 + pick(4))}};
  program.rules = {
      {atom_of("p", {"V", "O"}), {atom_of("e", {"V", "O"})}, {}},
      {atom_of("p", {"V", "O"}), {atom_of("f", {"V", "W"}), atom_of("p", {"W", "O"})}, {}},
      {atom_of("p", {"V", "O"}), {atom_of("g", {"V", "W"}), atom_of("p", {"W", "P"}), atom_of("q", {"P", "O"})}, {}},
      {atom_of("q", {"P", "O"}), {atom_of("h", {"V", "W"}), atom_of("p", {"V", "P"}), atom_of("p", {"W", "O"})}, {}}};
  for (Rule& rule : program.rules) std::shuffle(rule.atoms.begin(), rule.atoms.end(), random);
  return program;
}

TEST(Fixpoint, PointsToGivesTheNaiveFixpointInEveryBodyOrder) {
  size_t rows = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const Program program = points_to_program(seed);
    const TempFile input("fixpoint_points_to.txt", program.input_text());
    const TempFile output("fixpoint_points_to_output.txt", "");
    std::ostringstream console, errors;
    ASSERT_EQ(run_program({"-q", "--recursive", input.name(), output.name()}, console, errors), 0)
        << input.read() << errors.str();
    const TableRows saved = saved_tables(output.read());
    EXPECT_EQ(differences(program, saved), "") << "seed " << seed << ":\n" << input.read();
    rows += saved.count("q") ? saved.at("q").size() : 0;
  }
  // The heap is reached often enough to say something.
  EXPECT_GT(rows, 3000u);
}

}  // namespace
}  // namespace random_datalog
