// Holds the forms of standard Datalog under `datalog --recursive` to a naive
// reference written here from scratch, on random stratified programs: every
// derived table has a level, a rule reads the tables of its own level and
// below and negates only those below, and the reference evaluates the levels
// in turn, each to its naive fixpoint by nested loops over its rules' atoms.
// The programs use every form: a variable twice in one atom or in two, "_",
// double-quoted and numeric constants in atoms, comparisons of two
// variables and of a variable with a constant (= and != on texts, the order
// operators on integers when both cells are integers, else on bytes),
// constants in the head, and negated atoms with variables, constants and
// "_". Every derived table of the output file must hold exactly the
// reference's set, each row once.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.h"
#include "saved_tables.h"
#include "temp_file.h"

namespace {

using Values = std::map<std::string, std::string>;

// A term: "_", a variable (a capital letter), or a constant written as the
// program writes it ("\"a\"" or "3"), whose cell is `cell`.
struct Term {
  std::string text;
  std::string cell;
  bool variable = false;
  bool anonymous() const { return text == "_"; }
  bool constant() const { return !variable && !anonymous(); }
};

struct Atom {
  std::string table;
  std::vector<Term> terms;
  bool negated = false;
  std::string text() const {
    std::string text = (negated ? "!" : "") + table + "(";
    for (size_t k = 0; k < terms.size(); ++k) text += (k ? "," : "") + terms[k].text;
    return text + ")";
  }
};

struct Comparison {
  Term left;
  std::string op;
  Term right;
  std::string text() const { return left.text + op + right.text; }
};

struct Rule {
  Atom head;
  std::vector<Atom> atoms;  // positive atoms, then negated ones
  std::vector<Comparison> comparisons;
  std::string text() const {
    std::string line = head.text() + "<-";
    for (size_t k = 0; k < atoms.size(); ++k) (line += k ? "," : "") += atoms[k].text();
    for (const Comparison& comparison : comparisons) (line += ",") += comparison.text();
    return line;
  }
};

const std::map<std::string, size_t> kWidths = {{"e", 2}, {"f", 2}, {"g", 1}, {"p", 2}, {"q", 1}, {"r", 2}, {"s", 1}};
const std::vector<std::string> kStored = {"e", "f", "g"};
const std::vector<std::string> kDerived = {"p", "q", "r", "s"};
const std::vector<std::string> kVariables = {"X", "Y", "Z", "W"};
// Integers and texts, so that order comparisons take both ways.
const std::vector<std::string> kCells = {"1", "2", "3", "10", "a", "b"};
const std::vector<std::string> kOperators = {"=", "!=", "<", "<=", ">", ">="};

struct Program {
  std::vector<Rule> rules;
  std::map<std::string, int> levels;  // of the derived tables that have rules
  Tables stored;

  std::string input_text() const {
    std::vector<std::string> lines;
    for (const Rule& rule : rules) lines.push_back(rule.text());
    return ::input_text(lines, stored, kWidths);
  }
};

class RandomProgram {
 public:
  explicit RandomProgram(unsigned seed) : random(seed) {}

  // Two to six rules over the derived tables, each at a level from 1 to 3;
  // every derived table that a body reads has a rule.
  Program program() {
    Program made;
    std::vector<std::string> derived = kDerived;
    std::shuffle(derived.begin(), derived.end(), random);
    derived.resize(1 + pick(derived.size()));
    for (const std::string& name : derived) made.levels[name] = 1 + static_cast<int>(pick(3));
    const size_t count = std::max<size_t>(derived.size(), 2 + pick(5));
    for (size_t i = 0; i < count; ++i) made.rules.push_back(rule(i < derived.size() ? derived[i] : any(derived), made));
    for (const std::string& name : kStored) made.stored[name] = rows(kWidths.at(name));
    return made;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
  const std::string& any(const std::vector<std::string>& names) { return names[pick(names.size())]; }

  std::set<Row> rows(size_t width) {
    std::set<Row> made;
    for (size_t i = pick(9); i > 0; --i) {
      Row row;
      for (size_t j = 0; j < width; ++j) row.push_back(any(kCells));
      made.insert(row);
    }
    return made;
  }

  // A constant, written with double quotes or, for an integer, as a number.
  Term constant() {
    const std::string cell = any(kCells);
    const bool number = cell[0] >= '0' && cell[0] <= '9' && pick(2) == 0;
    return {number ? cell : "\"" + cell + "\"", cell, false};
  }

  // Mostly variables (repeats allowed), now and then "_" or a constant.
  Term term(const std::vector<std::string>& variables) {
    const size_t kind = pick(8);
    if (kind == 0) return {"_", "", false};
    if (kind == 1) return constant();
    const std::string& variable = any(variables);
    return {variable, "", true};
  }

  // The tables a rule for `table` may read: positively those of its level and
  // below, negated those below.
  std::vector<std::string> readable(const Program& made, const std::string& table, bool negated) {
    std::vector<std::string> names = kStored;
    for (const auto& [name, level] : made.levels) {
      if (negated ? level < made.levels.at(table) : level <= made.levels.at(table)) names.push_back(name);
    }
    return names;
  }

  Atom atom(const std::string& table, const std::vector<std::string>& variables, bool negated) {
    Atom made{table, {}, negated};
    for (size_t j = 0; j < kWidths.at(table); ++j) made.terms.push_back(term(variables));
    return made;
  }

  // A safe rule: the head, the comparisons and the negated atoms use only
  // variables that a positive atom binds.
  Rule rule(const std::string& table, const Program& made) {
    Rule r;
    const std::vector<std::string> positive = readable(made, table, false);
    for (size_t k = 1 + pick(3); k > 0; --k) r.atoms.push_back(atom(any(positive), kVariables, false));
    std::vector<std::string> bound;
    for (const Atom& a : r.atoms) {
      for (const Term& t : a.terms) {
        if (t.variable) bound.push_back(t.text);
      }
    }
    // Now and then V, which no atom binds, takes a bound variable's value.
    if (!bound.empty() && pick(4) == 0) {
      r.comparisons.push_back({{"V", "", true}, "=", {any(bound), "", true}});
      bound.push_back("V");
    }
    if (!bound.empty() && pick(2) == 0) {
      const Term right = pick(2) == 0 ? Term{any(bound), "", true} : constant();
      r.comparisons.push_back({{any(bound), "", true}, any(kOperators), right});
    }
    const std::vector<std::string> negatable = readable(made, table, true);
    if (!bound.empty() && pick(2) == 0) r.atoms.push_back(atom(any(negatable), bound, true));
    r.head = {table, {}, false};
    for (size_t j = 0; j < kWidths.at(table); ++j) {
      r.head.terms.push_back(bound.empty() || pick(5) == 0 ? constant() : Term{any(bound), "", true});
    }
    return r;
  }

  std::mt19937 random;
};

bool is_integer(const std::string& text) {
  const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  return digits < text.size() && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// The integer at the start of a cell, as a plain run reads it: its digits,
// or 0 (the cells here are unsigned).
long long leading_integer(const std::string& text) {
  const size_t end = text.find_first_not_of("0123456789");
  return end == 0 ? 0 : std::stoll(text.substr(0, end));
}

int order_of(long long left, long long right) { return left < right ? -1 : left == right ? 0 : 1; }

// The reference's comparison of two cells (its integers are short). Against
// a number written as one, an order operator reads the cell as a plain run
// does.
bool holds(const std::string& left, const std::string& op, const Term& right_term, const std::string& right) {
  if (op == "=") return left == right;
  if (op == "!=") return left != right;
  const bool plain = right_term.constant() && right_term.text == right;
  const int order = plain                                   ? order_of(leading_integer(left), std::stoll(right))
                    : is_integer(left) && is_integer(right) ? order_of(std::stoll(left), std::stoll(right))
                                                            : left.compare(right);
  if (op == "<") return order < 0;
  if (op == "<=") return order <= 0;
  if (op == ">") return order > 0;
  return order >= 0;
}

// The naive evaluation, level by level.
class Naive {
 public:
  explicit Naive(const Program& program) : program(program), tables(program.stored) {
    for (const auto& [name, level] : program.levels) tables[name];
  }

  Tables run() {
    for (int level = 1; level <= 3; ++level) {
      for (bool changed = true; changed;) {
        changed = false;
        for (const Rule& rule : program.rules) {
          if (program.levels.at(rule.head.table) != level) continue;
          Values values;
          for (const Row& row : derive(rule, 0, values)) changed |= tables[rule.head.table].insert(row).second;
        }
      }
    }
    return tables;
  }

 private:
  // Whether `row` matches the atom's terms under `values`, binding its new
  // variables there.
  static bool match(const Atom& atom, const Row& row, Values& values) {
    for (size_t j = 0; j < atom.terms.size(); ++j) {
      const Term& term = atom.terms[j];
      if (term.constant() && row[j] != term.cell) return false;
      if (!term.variable) continue;
      const auto [place, added] = values.emplace(term.text, row[j]);
      if (!added && place->second != row[j]) return false;
    }
    return true;
  }

  static std::string cell_of(const Term& term, const Values& values) {
    return term.variable ? values.at(term.text) : term.cell;
  }

  // Whether the body's comparisons and negated atoms hold for `values`.
  bool rest_holds(const Rule& rule, Values& values) {
    for (const Comparison& c : rule.comparisons) {
      // An equality gives a variable no atom binds the other side's value.
      if (!values.count(c.left.text)) values[c.left.text] = cell_of(c.right, values);
      if (!holds(cell_of(c.left, values), c.op, c.right, cell_of(c.right, values))) return false;
    }
    for (const Atom& atom : rule.atoms) {
      if (!atom.negated) continue;
      for (const Row& row : tables[atom.table]) {
        Values extended = values;
        if (match(atom, row, extended)) return false;
      }
    }
    return true;
  }

  std::vector<Row> derive(const Rule& rule, size_t k, Values& values) {
    if (k == rule.atoms.size() || rule.atoms[k].negated) {
      Values all = values;
      if (!rest_holds(rule, all)) return {};
      Row row;
      for (const Term& term : rule.head.terms) row.push_back(cell_of(term, all));
      return {row};
    }
    std::vector<Row> rows;
    for (const Row& row : std::set<Row>(tables[rule.atoms[k].table])) {
      Values extended = values;
      if (!match(rule.atoms[k], row, extended)) continue;
      for (Row& found : derive(rule, k + 1, extended)) rows.push_back(std::move(found));
    }
    return rows;
  }

  const Program& program;
  Tables tables;
};

}  // namespace

TEST(StandardForms, TheRunGivesTheNaiveStratifiedFixpointOnRandomPrograms) {
  size_t negations = 0, rows = 0;
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    const Program program = RandomProgram(seed).program();
    const Tables naive = Naive(program).run();
    const TempFile input("standard_forms_input.txt", program.input_text());
    const TempFile output("standard_forms_output.txt", "");
    std::ostringstream console, errors;
    ASSERT_EQ(run_program({"-q", "--recursive", input.name(), output.name()}, console, errors), 0)
        << input.read() << errors.str();
    const std::map<std::string, std::vector<Row>> got = saved_tables(output.read());
    for (const auto& [name, level] : program.levels) {
      ASSERT_TRUE(got.count(name)) << input.read();
      const std::vector<Row>& found = got.at(name);
      EXPECT_EQ(std::set<Row>(found.begin(), found.end()), naive.at(name)) << "table " << name << " of\n"
                                                                           << input.read();
      EXPECT_EQ(found.size(), naive.at(name).size()) << "repeated rows in " << name << " of\n" << input.read();
      rows += found.size();
    }
    for (const Rule& rule : program.rules) negations += rule.atoms.back().negated ? 1 : 0;
  }
  // The programs negate and derive often enough to say something.
  EXPECT_GT(negations, 300u);
  EXPECT_GT(rows, 1500u);
}
