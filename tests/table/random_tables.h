// Small random tables for comparing the operations with their literal
// versions, and an exact comparison of two tables cell by cell.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "table/table.h"

// Every difference of name, dimensions or any cell of the capacity.
inline ::testing::AssertionResult same_table(const Table& expected, const Table& actual) {
  const Matrix& e = expected.get_matrix();
  const Matrix& a = actual.get_matrix();
  if (expected.get_name() != actual.get_name()) {
    return ::testing::AssertionFailure() << "name " << actual.get_name() << ", expected " << expected.get_name();
  }
  if (e.get_x() != a.get_x() || e.get_y() != a.get_y()) {
    return ::testing::AssertionFailure() << "size " << a.get_x() << "x" << a.get_y() << ", expected " << e.get_x()
                                         << "x" << e.get_y();
  }
  for (int32_t i = 0; i < e.get_x(); ++i) {
    for (int32_t j = 0; j < e.get_y(); ++j) {
      if (e.get(i, j) != a.get(i, j)) {
        return ::testing::AssertionFailure()
               << "cell (" << i << "," << j << ") is '" << a.get(i, j) << "', expected '" << e.get(i, j) << "'";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The stored rows of a table, one line each, cells between bars.
inline std::string describe(const Table& table) {
  const Matrix& m = table.get_matrix();
  std::ostringstream out;
  out << table.get_name() << " " << m.get_x() << "x" << m.get_y() << "\n";
  for (int32_t i = 0; i < m.stored_end(); ++i) {
    for (int32_t j = 0; j < m.get_y(); ++j) out << "|" << m.get(i, j);
    out << "|\n";
  }
  return out.str();
}

// A table whose rows, header first, hold these cells; the rest of the
// capacity `x` is empty.
inline Table make_table(const std::string& name, int32_t x, const std::vector<std::vector<std::string>>& rows) {
  Table table(name);
  table.get_matrix().set_size(x, rows.empty() ? 0 : static_cast<int32_t>(rows[0].size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < rows[i].size(); ++j) {
      table.get_matrix().at(static_cast<int32_t>(i), static_cast<int32_t>(j)) = rows[i][j];
    }
  }
  return table;
}

class RandomTables {
 public:
  explicit RandomTables(uint32_t seed) : rng(seed) {}

  // A uniform integer in [0, n).
  int32_t below(int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); }

  // Column names overlap often between tables and repeat within one.
  std::string column_name() {
    static const std::vector<std::string> names = {"X", "Y", "Z", "X", "Y", ""};
    return names[below(static_cast<int32_t>(names.size()) - (below(8) ? 1 : 0))];
  }

  // Mostly a few common texts, so that rows meet; sometimes empty; sometimes
  // integers near 0 and the 32-bit limits, or texts that read as integers.
  std::string cell() {
    static const std::vector<std::string> common = {"a", "1", "B"};
    static const std::vector<std::string> rare = {
        "0",          "-1",          "7",           " 7",    "12abc", "abc", "A",   "a ",  "2147483647", "-2147483648",
        "2147483648", "-2147483649", "99999999999", "\xe9t", "10",    "9",   "100", "+12", "-0",         "2147483646"};
    const int32_t roll = below(100);
    if (roll < 15) return "";
    if (roll < 60) return common[below(static_cast<int32_t>(common.size()))];
    return rare[below(static_cast<int32_t>(rare.size()))];
  }

  std::string filled_cell() {
    std::string text;
    while (text.empty()) text = cell();
    return text;
  }

  int32_t integer() {
    static const std::vector<int32_t> values = {0,  1,          -1,         7, 11, 12, 2147483647, -2147483647 - 1,
                                                -2, 2147483646, -2147483647};
    return values[below(static_cast<int32_t>(values.size()))];
  }

  // A table of `y` columns, a capacity of 1 to 12 rows and a random number of
  // stored rows: mostly data rows, some duplicates, some all empty, and some
  // with an empty column-0 cell that hides the rows after it.
  Table table(const std::string& name, int32_t y) {
    const int32_t x = 1 + below(12);
    Table table(name);
    Matrix& m = table.get_matrix();
    m.set_size(x, y);
    for (int32_t j = 0; j < y; ++j) m.at(0, j) = column_name();
    const int32_t rows = below(x);
    for (int32_t i = 1; i <= rows; ++i) fill_row(m, i);
    return table;
  }

 private:
  void fill_row(Matrix& m, int32_t i) {
    const int32_t kind = below(20);
    const int32_t earlier = i > 1 ? 1 + below(i - 1) : 0;
    for (int32_t j = 0; j < m.get_y(); ++j) {
      if (kind == 0) {
        m.at(i, j) = "";
      } else if (kind < 4 && earlier > 0) {
        // A copy first: storing row i may move the cells `get` refers to.
        m.at(i, j) = std::string(m.get(earlier, j));
      } else {
        m.at(i, j) = j == 0 && kind != 4 ? filled_cell() : cell();
      }
    }
  }

  std::mt19937 rng;
};
