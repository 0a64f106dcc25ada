// The relational operations written as plain nested row loops over the whole
// grid, read through Matrix::get and written through Matrix::at: quadratic,
// and easy to check by eye against the intended behaviour. The tests compare
// the library's hashed and sorted versions with them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "table/table.h"
#include "text/scanning.h"

namespace literal {

// An empty table named `name` whose grid has x rows and y columns.
inline Table make_result(const std::string& name, int64_t x, int32_t y) {
  Table tmp;
  tmp.set_name(name);
  tmp.get_matrix().set_y(y);
  tmp.get_matrix().set_x(static_cast<int32_t>(x));
  tmp.get_matrix().allocate();
  return tmp;
}

// Copies the header, then the passing rows, closed up below it in their old order, into a grid of
// the same capacity. The scan runs to get_x() and does not stop at an empty column-0 cell. Rows
// never stored read as empty, so selecting "" keeps those too. The header is copied without a
// check, so a grid with columns needs at least one row.
template <typename Passes>
Table select_where(const Table& table, const std::string& suffix, int32_t column, Passes passes) {
  const Matrix& m = table.get_matrix();
  Table tmp = make_result(table.get_name() + suffix, m.get_x(), m.get_y());
  for (int32_t c = 0; c < m.get_y(); ++c) tmp.get_matrix().at(0, c) = m.get(0, c);
  int32_t out = 1;
  for (int32_t r = 1; r < m.get_x(); ++r) {
    if (!passes(m.get(r, column))) continue;
    for (int32_t c = 0; c < m.get_y(); ++c) tmp.get_matrix().at(out, c) = m.get(r, c);
    ++out;
  }
  return tmp;
}

inline Table select(const Table& t, int32_t column, const std::string& value) {
  return select_where(t, "_select", column, [&](std::string_view cell) { return cell == value; });
}
inline Table select_less(const Table& t, int32_t column, int32_t value) {
  return select_where(t, "_select_less", column, [&](std::string_view cell) { return read_integer(cell) < value; });
}
// Takes the same name suffix as select_less, so a result's name does not tell < from <=. The two
// bigger forms share theirs as well.
inline Table select_less_equal(const Table& t, int32_t column, int32_t value) {
  return select_where(t, "_select_less", column, [&](std::string_view cell) { return read_integer(cell) <= value; });
}
inline Table select_bigger(const Table& t, int32_t column, int32_t value) {
  return select_where(t, "_select_bigger", column, [&](std::string_view cell) { return read_integer(cell) > value; });
}
inline Table select_bigger_equal(const Table& t, int32_t column, int32_t value) {
  return select_where(t, "_select_bigger", column, [&](std::string_view cell) { return read_integer(cell) >= value; });
}

inline Table project(const Table& table, const std::vector<int32_t>& columns) {
  const Matrix& m = table.get_matrix();
  Table tmp = make_result(table.get_name() + "_project", m.get_x(), static_cast<int32_t>(columns.size()));
  for (int32_t r = 0; r < m.get_x(); ++r) {
    // The loop starts at row 0, so an empty first header cell gives an empty result. Rows past the
    // first empty column-0 cell are dropped, unlike in the selections.
    if (m.get(r, 0).empty()) break;
    int32_t k = 0;
    for (auto it = columns.begin(); it != columns.end(); ++it) tmp.get_matrix().at(r, k++) = m.get(r, *it);
  }
  return tmp;
}

inline Table direct(const Table& left, const Table& right) {
  const Matrix& l = left.get_matrix();
  const Matrix& r = right.get_matrix();
  // The rows are counted first because the grid gets its size before any row is written: 150 by
  // 100 data rows need 15001, more than the minimum of 10000.
  int64_t rows = 0;
  for (int32_t i = 1; i < l.get_x() && !l.get(i, 0).empty(); ++i) {
    for (int32_t j = 1; j < r.get_x() && !r.get(j, 0).empty(); ++j) ++rows;
  }
  const int32_t y = l.get_y() + r.get_y();
  Table tmp = make_result(left.get_name() + "<- DIRECT ->" + right.get_name(), std::max<int64_t>(10000, rows + 1), y);
  Matrix& t = tmp.get_matrix();
  for (int32_t c = 0; c < y; ++c) t.at(0, c) = c < l.get_y() ? l.get(0, c) : r.get(0, c - l.get_y());
  int32_t out = 1;
  for (int32_t i = 1; i < l.get_x() && !l.get(i, 0).empty(); ++i) {
    for (int32_t j = 1; j < r.get_x() && !r.get(j, 0).empty(); ++j) {
      for (int32_t c = 0; c < y; ++c) {
        t.at(out, c) = c < l.get_y() ? l.get(i, c) : r.get(j, c - l.get_y());
      }
      ++out;
    }
  }
  return tmp;
}

// A left and a right column of equal name. Equality looks at the right column alone, so searching
// for my_pair(-1, k) asks whether right column k is shared with any left one, and the -1 is never
// compared.
struct my_pair : std::pair<int32_t, int32_t> {
  my_pair(int32_t a, int32_t b) : std::pair<int32_t, int32_t>(a, b) {}
  bool operator==(const my_pair& other) const { return second == other.second; }
};

// True when every shared pair holds equal, non-empty texts. With no pairs it would accept any two
// rows, but join hands that case to direct first.
inline bool pair_passes(const Matrix& l, int32_t i, const Matrix& r, int32_t j, const std::vector<my_pair>& same) {
  size_t count = 0;
  for (const my_pair& p : same) {
    if (l.get(i, p.first) == r.get(j, p.second) && !l.get(i, p.first).empty()) ++count;
  }
  return count == same.size();
}

// Row `out` of t: left row i, then right row j past its shared columns.
inline void fill_join_row(Matrix& t, int32_t out, const Matrix& l, int32_t i, const Matrix& r, int32_t j,
                          const std::vector<my_pair>& same) {
  // k walks the right columns and is stepped over the shared ones. With two left columns and right
  // column 0 shared, target column 2 gets right column 1.
  int32_t k = 0;
  for (int32_t c = 0; c < t.get_y(); ++c) {
    if (c < l.get_y()) {
      t.at(out, c) = l.get(i, c);
      continue;
    }
    while (std::find(same.begin(), same.end(), my_pair(-1, k)) != same.end()) ++k;
    t.at(out, c) = r.get(j, k);
    ++k;
  }
}

inline Table join(const Table& left, const Table& right) {
  const Matrix& l = left.get_matrix();
  const Matrix& r = right.get_matrix();
  std::vector<my_pair> same;
  for (int32_t i = 0; i < l.get_y(); ++i) {
    for (int32_t j = 0; j < r.get_y(); ++j) {
      // A repeated name gives one entry for each combination, and all of them must match later.
      // Two empty header cells count as equal names too.
      if (l.get(0, i) == r.get(0, j)) same.emplace_back(i, j);
    }
  }
  if (same.empty()) return direct(left, right);
  int32_t y = l.get_y();
  for (int32_t k = 0; k < r.get_y(); ++k) {
    if (std::find(same.begin(), same.end(), my_pair(-1, k)) == same.end()) ++y;
  }
  int64_t rows = 0;
  for (int32_t i = 1; i < l.get_x() && !l.get(i, 0).empty(); ++i) {
    // The right side runs to get_x(), past any empty column-0 cell, while the left side stops at
    // its first.
    for (int32_t j = 1; j < r.get_x(); ++j) rows += pair_passes(l, i, r, j, same);
  }
  Table tmp = make_result(left.get_name() + "<- JOIN ->" + right.get_name(), std::max<int64_t>(l.get_x(), rows + 1), y);
  fill_join_row(tmp.get_matrix(), 0, l, 0, r, 0, same);
  int32_t out = 1;
  for (int32_t i = 1; i < l.get_x() && !l.get(i, 0).empty(); ++i) {
    for (int32_t j = 1; j < r.get_x(); ++j) {
      if (pair_passes(l, i, r, j, same)) fill_join_row(tmp.get_matrix(), out++, l, i, r, j, same);
    }
  }
  return tmp;
}

// Cell j of row `row` of `other`, empty where `other` has no column j.
inline std::string padded(const Matrix& other, int32_t row, int32_t j) {
  return j < other.get_y() ? std::string(other.get(row, j)) : std::string();
}

// Compares the row, padded to this table's width, with every row below the header. A row from a
// wider table is never found, even when its extra cells are empty.
inline bool has_row(const Table& table, const Table& other, int32_t row) {
  const Matrix& m = table.get_matrix();
  const Matrix& o = other.get_matrix();
  for (int32_t i = 1; i < m.get_x(); ++i) {
    int32_t count = 0;
    for (int32_t j = 0; j < m.get_y(); ++j) count += m.get(i, j) == padded(o, row, j);
    if (o.get_y() <= m.get_y() && count == m.get_y()) return true;
  }
  return false;
}

inline Table unio(const Table& left, const Table& right) {
  const Matrix& l = left.get_matrix();
  const Matrix& r = right.get_matrix();
  const int64_t x = std::min<int64_t>(int64_t{l.get_x()} + r.get_x(), std::numeric_limits<int32_t>::max());
  Table tmp = make_result(left.get_name() + "<- UNIO ->" + right.get_name(), x, l.get_y());
  int32_t next = 0;
  // Row 0 goes through the same loop, so an empty first header cell leaves next at 0 and the right
  // rows start at the top.
  for (; next < l.get_x() && !l.get(next, 0).empty(); ++next) {
    for (int32_t c = 0; c < l.get_y(); ++c) tmp.get_matrix().at(next, c) = l.get(next, c);
  }
  for (int32_t o = 1; o < r.get_x() && !r.get(o, 0).empty(); ++o) {
    // The check is against the left table and not the result, so equal right rows missing from the
    // left are all added.
    if (has_row(left, right, o)) continue;
    for (int32_t c = 0; c < l.get_y(); ++c) tmp.get_matrix().at(next, c) = padded(r, o, c);
    ++next;
  }
  return tmp;
}

// The marker algorithm: each sorted key takes the first unplaced row with
// that column-0 text. Only valid for tables without "#@#" in column 0.
inline void sort_rows(Table& table) {
  const Matrix& m = table.get_matrix();
  std::vector<std::string> v;
  for (int32_t r = 1; r < m.get_x() && !m.get(r, 0).empty(); ++r) v.emplace_back(m.get(r, 0));
  std::sort(v.begin(), v.end());
  Table t = make_result(table.get_name(), m.get_x(), m.get_y());
  Matrix tmp = m;
  for (int32_t c = 0; c < m.get_y(); ++c) t.get_matrix().at(0, c) = tmp.get(0, c);
  int32_t out = 1;
  for (const std::string& key : v) {
    for (int32_t r = 1; r < m.get_x() && !tmp.get(r, 0).empty(); ++r) {
      if (tmp.get(r, 0) != key) continue;
      for (int32_t c = 0; c < m.get_y(); ++c) {
        t.get_matrix().at(out, c) = tmp.get(r, c);
        // Marks the row as placed: with two rows "b", the second key "b" then takes the later one,
        // so equal keys keep their order. The marker must not be empty, since an empty column-0
        // cell would end the scan before later rows.
        tmp.at(r, c) = "#@#";
      }
      break;
    }
    ++out;
  }
  // Comes last because m refers to the table's own grid, which is read until here.
  table = t;
}

}  // namespace literal
