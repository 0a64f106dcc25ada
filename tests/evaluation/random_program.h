// Random small Datalog programs for the tests that hold `datalog --recursive`
// to a naive reference (naive_fixpoint.h): two to six rules over stored
// tables e, f, g and derived tables p, q, r, s of one to three columns, with
// every table a body names existing. What a program holds beyond atoms is
// its forms:
// - the plain forms: recursion (mutual too) among all the derived tables,
//   atoms of distinct variables that join on the variables shared by atoms,
//   numeric constants in atoms, products, repeated head variables, integer
//   comparisons with a number and bindings;
// - the standard forms: stratified levels (a rule reads the tables of its
//   own level and below and negates only those below), a variable twice in
//   one atom or in two, "_", double-quoted and numeric constants in atoms,
//   comparisons of two terms with every operator over integers and texts, a
//   variable bound to another's value, constants in the head, and negated
//   atoms with variables, constants and "_".
// To hold a new form to the reference, give Rule a way to write it,
// RandomProgram a way to draw it and the reference a way to evaluate it.
#pragma once

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "saved_tables.h"

// Apart from the program's own terms, atoms, comparisons and programs.
namespace random_datalog {

// A term: "_", a variable (a capital letter), or a constant written as the
// program writes it ("\"a\"" or "3"), whose cell is `cell`.
struct Term {
  std::string text;
  std::string cell;
  bool variable = false;

  static Term named(const std::string& variable) { return {variable, "", true}; }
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

// A comparison item. `left` is a variable: bound, it is compared with
// `right`; not yet bound, "=" binds it to `right`'s value.
struct Comparison {
  Term left;
  std::string op;
  Term right;

  std::string text() const { return left.text + op + right.text; }
};

struct Rule {
  Atom head;
  // Positive atoms, then negated ones.
  std::vector<Atom> atoms;
  // In body order, after the atoms: a comparison sees the bindings before it.
  std::vector<Comparison> comparisons;

  std::string text() const {
    std::string line = head.text() + "<-";
    for (size_t k = 0; k < atoms.size(); ++k) (line += k ? "," : "") += atoms[k].text();
    for (const Comparison& comparison : comparisons) (line += ",") += comparison.text();
    return line;
  }
};

struct Program {
  std::vector<Rule> rules;
  // The level of each derived table that has rules, from 1.
  std::map<std::string, int> levels;
  Tables stored;
  std::map<std::string, size_t> widths;

  std::string input_text() const {
    std::vector<std::string> lines;
    for (const Rule& rule : rules) lines.push_back(rule.text());
    return ::input_text(lines, stored, widths);
  }
};

// What the programs of one test are made of.
struct Forms {
  std::map<std::string, size_t> widths;
  // The stored tables' cells, which the constants are drawn from too.
  std::vector<std::string> cells;
  // The variables that atoms use.
  std::vector<std::string> variables;
  // The standard forms; else the plain ones.
  bool standard = false;
};

inline const std::vector<std::string> kStoredTables = {"e", "f", "g"};
inline const std::vector<std::string> kDerivedTables = {"p", "q", "r", "s"};

inline Forms plain_forms() {
  return {{{"e", 2}, {"f", 2}, {"g", 1}, {"p", 2}, {"q", 2}, {"r", 1}, {"s", 3}},
          {"1", "2", "3", "4"},
          {"X", "Y", "Z", "W", "V"},
          false};
}

// Integer and text cells, so that order comparisons take both ways.
inline Forms standard_forms() {
  return {{{"e", 2}, {"f", 2}, {"g", 1}, {"p", 2}, {"q", 1}, {"r", 2}, {"s", 1}},
          {"1", "2", "3", "10", "a", "b"},
          {"X", "Y", "Z", "W"},
          true};
}

class RandomProgram {
 public:
  RandomProgram(unsigned seed, Forms forms) : forms(std::move(forms)), random(seed) {}

  // Some of p, q, r and s, each with a rule and a level (1 in the plain
  // forms, 1 to 3 in the standard ones), then more rules for them.
  Program program() {
    Program made;
    made.widths = forms.widths;
    std::vector<std::string> derived = kDerivedTables;
    std::shuffle(derived.begin(), derived.end(), random);
    derived.resize(1 + pick(derived.size()));
    for (const std::string& name : derived) made.levels[name] = forms.standard ? 1 + static_cast<int>(pick(3)) : 1;
    const size_t count = std::max<size_t>(derived.size(), 2 + pick(5));
    for (size_t i = 0; i < count; ++i) made.rules.push_back(rule(i < derived.size() ? derived[i] : any(derived), made));
    for (const std::string& name : kStoredTables) made.stored[name] = rows(forms.widths.at(name));
    return made;
  }

 private:
  static constexpr const char* kOperators[] = {"=", "!=", "<", "<=", ">", ">="};

  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
  const std::string& any(const std::vector<std::string>& names) { return names[pick(names.size())]; }

  std::set<Row> rows(size_t width) {
    std::set<Row> made;
    for (size_t i = pick(9); i > 0; --i) {
      Row row;
      for (size_t j = 0; j < width; ++j) row.push_back(any(forms.cells));
      made.insert(row);
    }
    return made;
  }

  // A constant: an integer written as a number (in the standard forms now
  // and then with double quotes), a text with them.
  Term constant() {
    const std::string cell = any(forms.cells);
    const bool number = cell[0] >= '0' && cell[0] <= '9' && (!forms.standard || pick(2) == 0);
    return {number ? cell : "\"" + cell + "\"", cell, false};
  }

  // Plain: distinct variables, now and then a constant in place of one.
  // Standard: mostly variables (repeats allowed), now and then "_" or a
  // constant.
  Atom atom(const std::string& table, const std::vector<std::string>& variables, bool negated) {
    std::vector<std::string> distinct = variables;
    std::shuffle(distinct.begin(), distinct.end(), random);
    Atom made{table, {}, negated};
    for (size_t j = 0; j < forms.widths.at(table); ++j) {
      if (!forms.standard) {
        made.terms.push_back(pick(6) == 0 ? constant() : Term::named(distinct[j]));
        continue;
      }
      const size_t kind = pick(8);
      made.terms.push_back(kind == 0 ? Term{"_", "", false} : kind == 1 ? constant() : Term::named(any(variables)));
    }
    return made;
  }

  // The tables a rule for `table` may read: positively those of its level and
  // below, negated those below.
  std::vector<std::string> readable(const Program& made, const std::string& table, bool negated) const {
    std::vector<std::string> names = kStoredTables;
    for (const auto& [name, level] : made.levels) {
      if (negated ? level < made.levels.at(table) : level <= made.levels.at(table)) names.push_back(name);
    }
    return names;
  }

  // A binding now and then (of any variable to a number; a bound one is
  // tested for that text), then a test of a bound variable with a number.
  void add_integer_comparisons(Rule& rule, std::vector<std::string>& bound) {
    if (pick(4) == 0) {
      const std::string variable = any(forms.variables);
      rule.comparisons.push_back({Term::named(variable), "=", constant()});
      if (std::find(bound.begin(), bound.end(), variable) == bound.end()) bound.push_back(variable);
    }
    if (pick(3) == 0) rule.comparisons.push_back({Term::named(any(bound)), pick(2) ? ">" : "<", constant()});
  }

  // Now and then V, which no atom binds, takes a bound variable's value;
  // then a comparison of a bound variable with another or with a constant.
  void add_term_comparisons(Rule& rule, std::vector<std::string>& bound) {
    if (bound.empty()) return;
    if (pick(4) == 0) {
      rule.comparisons.push_back({Term::named("V"), "=", Term::named(any(bound))});
      bound.push_back("V");
    }
    if (pick(2) == 0) {
      const Term right = pick(2) == 0 ? Term::named(any(bound)) : constant();
      rule.comparisons.push_back({Term::named(any(bound)), kOperators[pick(std::size(kOperators))], right});
    }
  }

  // A safe rule: the head, the comparisons and the negated atoms use only
  // variables that a positive atom or a binding binds.
  Rule rule(const std::string& table, const Program& made) {
    Rule r;
    const std::vector<std::string> positive = readable(made, table, false);
    for (size_t k = 1 + pick(3); k > 0; --k) r.atoms.push_back(atom(any(positive), forms.variables, false));
    // A plain rule binds a variable: its head takes its terms from the body.
    Atom& first = r.atoms[0];
    if (!forms.standard &&
        std::none_of(first.terms.begin(), first.terms.end(), [](const Term& t) { return t.variable; })) {
      first.terms[0] = Term::named(forms.variables[0]);
    }
    std::vector<std::string> bound = variables_of(r.atoms);
    forms.standard ? add_term_comparisons(r, bound) : add_integer_comparisons(r, bound);
    if (forms.standard && !bound.empty() && pick(2) == 0) {
      r.atoms.push_back(atom(any(readable(made, table, true)), bound, true));
    }
    r.head = {table, {}, false};
    for (size_t j = 0; j < forms.widths.at(table); ++j) {
      const bool constant_here = bound.empty() || (forms.standard && pick(5) == 0);
      r.head.terms.push_back(constant_here ? constant() : Term::named(any(bound)));
    }
    return r;
  }

  // The variables of the atoms, each once, in order.
  static std::vector<std::string> variables_of(const std::vector<Atom>& atoms) {
    std::vector<std::string> variables;
    for (const Atom& a : atoms) {
      for (const Term& t : a.terms) {
        if (t.variable && std::find(variables.begin(), variables.end(), t.text) == variables.end()) {
          variables.push_back(t.text);
        }
      }
    }
    return variables;
  }

  Forms forms;
  std::mt19937 random;
};

}  // namespace random_datalog
