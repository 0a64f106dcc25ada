// The naive reference that `datalog --recursive` is held to, written here
// from scratch for the random programs of random_program.h: the levels in
// turn, each to its naive fixpoint, every rule of the level re-evaluated
// over the whole tables by nested loops over its atoms until no rule adds a
// row. Comparisons read cells as the standard reading does: = and != on
// texts, the order operators on integers when both cells are integers, else
// on bytes; against a number written as one, a cell's leading integer.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "random_program.h"

namespace random_datalog {

class NaiveFixpoint {
 public:
  explicit NaiveFixpoint(const Program& program) : program(program), tables(program.stored) {
    for (const auto& [name, level] : program.levels) tables[name];
  }

  // The stored tables and every derived one, each a set.
  Tables run() {
    int top = 0;
    for (const auto& [name, level] : program.levels) top = std::max(top, level);
    for (int level = 1; level <= top; ++level) {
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
  using Values = std::map<std::string, std::string>;

  static bool is_integer(const std::string& text) {
    const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    return digits < text.size() && text.find_first_not_of("0123456789", digits) == std::string::npos;
  }

  // The integer at the start of a cell, as a plain run reads it: its digits,
  // or 0 (the cells here are unsigned).
  static long long leading_integer(const std::string& text) {
    const size_t end = text.find_first_not_of("0123456789");
    return end == 0 ? 0 : std::stoll(text.substr(0, end));
  }

  static int order_of(long long left, long long right) { return left < right ? -1 : left == right ? 0 : 1; }

  // The comparison of two cells (the integers here are short).
  static bool holds(const std::string& left, const std::string& op, const Term& right_term, const std::string& right) {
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

}  // namespace random_datalog
