// Holds `datalog --recursive` (semi-naive, by components) to a naive fixpoint
// written here from scratch: every rule re-evaluated over the whole tables,
// by nested loops over its atoms, until no rule adds a row. Random small
// programs over stored and derived tables of one to three columns:
// recursion (mutual too), joins on variables shared by atoms, constants in
// atoms, products, repeated head variables, integer comparisons and
// bindings. Every derived table of the output file must hold exactly the
// naive set, each row once: a recursive component's tables in the order of
// the whole row, the others sorted by their first column. The same check
// must catch a fixpoint whose rounds let a row in once per derivation.
//
// To hold a new body form to the reference, give Rule a way to write it,
// RandomProgram a way to draw it and Naive a way to evaluate it.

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
#include "saved_tables.h"
#include "session_fixture.h"
#include "temp_file.h"

namespace {

// A term is a variable when it starts with a capital letter, else a
// constant (a number, which an atom compares with the cell).
bool is_variable(const std::string& term) { return std::isupper(static_cast<unsigned char>(term[0])) != 0; }

struct Atom {
  std::string table;
  std::vector<std::string> terms;

  std::string text() const {
    std::string text = table + "(";
    for (size_t k = 0; k < terms.size(); ++k) text += (k ? "," : "") + terms[k];
    return text + ")";
  }
};

// A comparison item: "X>2" and "X<4" test a bound variable as an integer,
// "X=3" binds it (or, bound already, tests it for that text).
struct Comparison {
  std::string variable;
  char op;
  int value;

  std::string text() const { return variable + op + std::to_string(value); }
};

struct Rule {
  Atom head;
  std::vector<Atom> atoms;
  // Bindings first, then tests, so that a test sees every binding.
  std::vector<Comparison> comparisons;

  std::string text() const {
    std::string line = head.text() + "<-";
    for (size_t k = 0; k < atoms.size(); ++k) line += (k ? "," : "") + atoms[k].text();
    for (const Comparison& comparison : comparisons) line += "," + comparison.text();
    return line;
  }
};

struct Program {
  std::vector<Rule> rules;
  Tables stored;

  std::string input_text() const {
    std::vector<std::string> lines;
    for (const Rule& rule : rules) lines.push_back(rule.text());
    return ::input_text(lines, stored, Program::kWidths);
  }

  static const std::map<std::string, size_t> kWidths;
};

const std::vector<std::string> kStored = {"e", "f", "g"};
const std::vector<std::string> kDerived = {"p", "q", "r", "s"};
const std::map<std::string, size_t> Program::kWidths = {{"e", 2}, {"f", 2}, {"g", 1}, {"p", 2},
                                                        {"q", 2}, {"r", 1}, {"s", 3}};
const std::vector<std::string> kVariables = {"X", "Y", "Z", "W", "V"};

class RandomProgram {
 public:
  explicit RandomProgram(unsigned seed) : random(seed) {}

  // Two to six rules: the first ones derive some of p, q, r and s, the
  // others one of those again; a body reads stored tables and the derived
  // ones that have a rule, so that every table it names exists.
  Program program() {
    Program made;
    std::vector<std::string> derived = kDerived;
    std::shuffle(derived.begin(), derived.end(), random);
    derived.resize(1 + pick(derived.size()));
    const size_t count = std::max<size_t>(derived.size(), 2 + pick(5));
    std::vector<std::string> readable = kStored;
    readable.insert(readable.end(), derived.begin(), derived.end());
    for (size_t i = 0; i < count; ++i)
      made.rules.push_back(rule(i < derived.size() ? derived[i] : any(derived), readable));
    for (const std::string& name : kStored) made.stored[name] = rows(Program::kWidths.at(name));
    return made;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
  const std::string& any(const std::vector<std::string>& names) { return names[pick(names.size())]; }
  std::string value() { return std::to_string(1 + pick(4)); }

  std::set<Row> rows(size_t width) {
    std::set<Row> made;
    for (size_t i = pick(9); i > 0; --i) {
      Row row;
      for (size_t j = 0; j < width; ++j) row.push_back(value());
      made.insert(row);
    }
    return made;
  }

  // Distinct variables, now and then a constant in place of one.
  Atom atom(const std::string& table) {
    std::vector<std::string> variables = kVariables;
    std::shuffle(variables.begin(), variables.end(), random);
    Atom made{table, {}};
    for (size_t j = 0; j < Program::kWidths.at(table); ++j) made.terms.push_back(pick(6) == 0 ? value() : variables[j]);
    return made;
  }

  // A rule whose head takes its variables from the body: a safe rule.
  Rule rule(const std::string& table, const std::vector<std::string>& readable) {
    Rule made;
    for (size_t k = 1 + pick(3); k > 0; --k) made.atoms.push_back(atom(any(readable)));
    if (!std::any_of(made.atoms[0].terms.begin(), made.atoms[0].terms.end(), is_variable)) {
      made.atoms[0].terms[0] = "X";
    }
    std::vector<std::string> bound;
    for (const Atom& atom : made.atoms) {
      for (const std::string& term : atom.terms) {
        if (is_variable(term) && std::find(bound.begin(), bound.end(), term) == bound.end()) bound.push_back(term);
      }
    }
    if (pick(4) == 0) {
      const std::string variable = any(kVariables);
      made.comparisons.push_back({variable, '=', 1 + static_cast<int>(pick(4))});
      if (std::find(bound.begin(), bound.end(), variable) == bound.end()) bound.push_back(variable);
    }
    if (pick(3) == 0) made.comparisons.push_back({any(bound), pick(2) ? '>' : '<', 1 + static_cast<int>(pick(4))});
    made.head.table = table;
    for (size_t j = 0; j < Program::kWidths.at(table); ++j) made.head.terms.push_back(any(bound));
    return made;
  }

  std::mt19937 random;
};

// The naive fixpoint.
class Naive {
 public:
  explicit Naive(const Program& program) : rules(program.rules), tables(program.stored) {
    for (const Rule& rule : rules) tables[rule.head.table];
  }

  Tables run() {
    for (bool changed = true; changed;) {
      changed = false;
      for (const Rule& rule : rules) {
        std::map<std::string, std::string> values;
        for (const Row& row : derive(rule, 0, values)) changed |= tables[rule.head.table].insert(row).second;
      }
    }
    return tables;
  }

 private:
  std::vector<Row> derive(const Rule& rule, size_t k, std::map<std::string, std::string>& values) {
    if (k == rule.atoms.size()) return finish(rule, values);
    std::vector<Row> rows;
    const Atom& atom = rule.atoms[k];
    for (const Row& row : std::set<Row>(tables[atom.table])) {
      std::map<std::string, std::string> extended = values;
      bool matches = true;
      for (size_t j = 0; j < atom.terms.size() && matches; ++j) matches = bind(extended, atom.terms[j], row[j]);
      if (!matches) continue;
      for (Row& found : derive(rule, k + 1, extended)) rows.push_back(std::move(found));
    }
    return rows;
  }

  // The head's row for one match of the atoms, if the comparisons pass.
  static std::vector<Row> finish(const Rule& rule, std::map<std::string, std::string> values) {
    for (const Comparison& comparison : rule.comparisons) {
      if (comparison.op == '=') {
        if (!bind(values, comparison.variable, std::to_string(comparison.value))) return {};
        continue;
      }
      const int cell = std::stoi(values.at(comparison.variable));
      if (comparison.op == '>' ? cell <= comparison.value : cell >= comparison.value) return {};
    }
    Row row;
    for (const std::string& term : rule.head.terms) row.push_back(values.at(term));
    return {row};
  }

  static bool bind(std::map<std::string, std::string>& values, const std::string& term, const std::string& value) {
    if (!is_variable(term)) return term == value;
    const auto [place, added] = values.emplace(term, value);
    return added || place->second == value;
  }

  const std::vector<Rule>& rules;
  Tables tables;
};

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
  const Tables naive = Naive(program).run();
  const std::set<std::string> recursive = recursive_tables(program.rules);
  std::string found;
  for (const std::string& name : kDerived) {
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
    const Program program = RandomProgram(seed).program();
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
    const Program program = RandomProgram(seed).program();
    const TempFile input("fixpoint_broken_delta.txt", program.input_text());
    caught += !differences(program, with_repeating_delta(input.name())).empty();
  }
  EXPECT_GT(caught, 0u);
}

}  // namespace
