// Holds `datalog --recursive` (semi-naive, by components) to a naive fixpoint
// written here from scratch: every rule re-evaluated over the whole tables,
// by nested loops over its atoms, until no rule adds a row. Random small
// programs over two stored and three derived binary tables, recursion
// (mutual too), Cartesian products, repeated head variables and comparisons
// included; the derived tables of the output file must be exactly the naive
// sets, in the order of the whole row.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "temp_file.h"

namespace {

using Row = std::vector<std::string>;
using Tables = std::map<std::string, std::set<Row>>;

struct Atom {
  std::string table;
  std::string first, second;  // variables
};

struct Rule {
  Atom head;
  std::vector<Atom> body;
  std::string compared;  // a variable tested by "> 2", or empty
  std::string text() const {
    std::string line = head.table + "(" + head.first + "," + head.second + ")<-";
    for (size_t k = 0; k < body.size(); ++k) {
      line += (k ? "," : "") + body[k].table + "(" + body[k].first + "," + body[k].second + ")";
    }
    return compared.empty() ? line : line + "," + compared + ">2";
  }
};

const std::vector<std::string> kStored = {"e", "f"};
const std::vector<std::string> kDerived = {"p", "q", "r"};
const std::vector<std::string> kVariables = {"X", "Y", "Z", "W"};

class RandomProgram {
 public:
  explicit RandomProgram(unsigned seed) : random(seed) {}

  // Two to five rules: the first ones derive p, q and r in turn, the others
  // one of those; a body reads stored tables and the derived ones that have a
  // rule, so that every table it names exists.
  std::vector<Rule> rules() {
    const size_t count = 2 + pick(4);
    std::vector<std::string> heads;
    for (size_t i = 0; i < count; ++i) heads.push_back(i < kDerived.size() ? kDerived[i] : any(heads));
    std::vector<std::string> readable = kStored;
    readable.insert(readable.end(), heads.begin(), heads.begin() + std::min(count, kDerived.size()));
    std::vector<Rule> program;
    for (const std::string& head : heads) program.push_back(rule(head, readable));
    return program;
  }

  Tables stored() {
    Tables tables;
    for (const std::string& name : kStored) {
      const size_t rows = pick(8);
      tables[name];
      for (size_t i = 0; i < rows; ++i) tables[name].insert({value(), value()});
    }
    return tables;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
  const std::string& any(const std::vector<std::string>& names) { return names[pick(names.size())]; }
  std::string value() { return std::to_string(1 + pick(5)); }

  // An atom with two different variables (an atom does not match a
  // variable against itself).
  Atom atom(const std::string& table) {
    const std::string first = any(kVariables);
    std::string second = any(kVariables);
    while (second == first) second = any(kVariables);
    return {table, first, second};
  }

  // A rule whose head takes its variables from the body: a safe rule.
  Rule rule(const std::string& table, const std::vector<std::string>& readable) {
    Rule r;
    const size_t atoms = 1 + pick(3);
    for (size_t k = 0; k < atoms; ++k) r.body.push_back(atom(any(readable)));
    std::vector<std::string> bound;
    for (const Atom& a : r.body) bound.insert(bound.end(), {a.first, a.second});
    r.head = {table, any(bound), any(bound)};
    if (pick(3) == 0) r.compared = any(bound);
    return r;
  }

  std::mt19937 random;
};

// The naive fixpoint.
class Naive {
 public:
  Naive(const std::vector<Rule>& rules, Tables stored) : rules(rules), tables(std::move(stored)) {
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
    if (k == rule.body.size()) {
      if (!rule.compared.empty() && std::stoi(values[rule.compared]) <= 2) return {};
      return {{values[rule.head.first], values[rule.head.second]}};
    }
    std::vector<Row> rows;
    const Atom& atom = rule.body[k];
    for (const Row& row : std::set<Row>(tables[atom.table])) {
      std::map<std::string, std::string> extended = values;
      if (!bind(extended, atom.first, row[0]) || !bind(extended, atom.second, row[1])) continue;
      for (Row& found : derive(rule, k + 1, extended)) rows.push_back(std::move(found));
    }
    return rows;
  }

  static bool bind(std::map<std::string, std::string>& values, const std::string& variable, const std::string& value) {
    const auto [place, added] = values.emplace(variable, value);
    return added || place->second == value;
  }

  const std::vector<Rule>& rules;
  Tables tables;
};

std::string input_text(const std::vector<Rule>& rules, const Tables& stored) {
  std::string text;
  for (const Rule& rule : rules) text += rule.text() + "\n";
  for (const auto& [name, rows] : stored) {
    text += "\n" + name + "(a,b)\n";
    for (const Row& row : rows) text += row[0] + "," + row[1] + "\n";
  }
  return text;
}

// The rows of each table of an output file, in their order.
std::map<std::string, std::vector<Row>> output_tables(const std::string& text) {
  std::map<std::string, std::vector<Row>> tables;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line) && !line.empty()) {
  }  // the rule section
  std::vector<Row>* table = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) {
      table = nullptr;
    } else if (!table) {
      table = &tables[line.substr(0, line.find('('))];
    } else {
      const size_t comma = line.find(',');
      table->push_back({line.substr(0, comma), line.substr(comma + 1)});
    }
  }
  return tables;
}

// The tables on a cycle of "a rule for it reads": those of recursive
// components, which are sets; the others keep a plain run's rows, repeats
// included.
std::set<std::string> recursive_tables(const std::vector<Rule>& rules) {
  std::map<std::string, std::set<std::string>> reads;
  for (const Rule& rule : rules) {
    for (const Atom& atom : rule.body) reads[rule.head.table].insert(atom.table);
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

TEST(Fixpoint, SemiNaiveGivesTheNaiveFixpointOnRandomPrograms) {
  size_t recursive_seen = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    RandomProgram random(seed);
    const std::vector<Rule> rules = random.rules();
    const Tables stored = random.stored();
    const Tables naive = Naive(rules, stored).run();
    const TempFile input("fixpoint_input.txt", input_text(rules, stored));
    const TempFile output("fixpoint_output.txt", "");
    std::ostringstream console, errors;
    ASSERT_EQ(run_program({"-q", "--recursive", input.name(), output.name()}, console, errors), 0)
        << input.read() << errors.str();
    const std::map<std::string, std::vector<Row>> got = output_tables(output.read());
    const std::set<std::string> recursive = recursive_tables(rules);
    recursive_seen += recursive.size();
    for (const std::string& name : kDerived) {
      if (!naive.count(name)) continue;
      const std::vector<Row> expected(naive.at(name).begin(), naive.at(name).end());
      ASSERT_TRUE(got.count(name)) << input.read();
      const std::vector<Row>& rows = got.at(name);
      if (recursive.count(name)) {
        EXPECT_EQ(rows, expected) << "table " << name << " of\n" << input.read();
      } else {
        EXPECT_EQ(std::set<Row>(rows.begin(), rows.end()), naive.at(name)) << "table " << name << " of\n"
                                                                           << input.read();
      }
    }
  }
  // The programs are recursive often enough to say something.
  EXPECT_GT(recursive_seen, 200u);
}

}  // namespace
