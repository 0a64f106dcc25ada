#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "table/table.h"

namespace {

// A view of `table` under `table_name` holding the header and, in order,
// every row below it that passes the test. Every row of the capacity is
// tested; the unstored ones are empty, and a passing empty row behind the
// kept rows changes nothing, so they need no visit.
template <typename Passes>
Table select_rows(const Table& table, std::string table_name, Passes passes) {
  const Matrix& from = table.get_matrix();
  std::vector<int32_t> rows;
  const int32_t end = from.stored_end();
  for (int32_t r = 1; r < end; ++r) {
    if (passes(r)) rows.push_back(r);
  }
  Table result(std::move(table_name));
  result.get_matrix() = from.with_rows(rows);
  return result;
}

// The integers a test lets pass, as a closed range.
struct Range {
  int64_t low = std::numeric_limits<int32_t>::min();
  int64_t high = std::numeric_limits<int32_t>::max();

  void narrow(IntegerTest::Kind kind, int64_t value) {
    switch (kind) {
      case IntegerTest::Kind::less:
        high = std::min(high, value - 1);
        break;
      case IntegerTest::Kind::less_equal:
        high = std::min(high, value);
        break;
      case IntegerTest::Kind::bigger:
        low = std::max(low, value + 1);
        break;
      case IntegerTest::Kind::bigger_equal:
        low = std::max(low, value);
        break;
    }
  }
  // One unsigned comparison: below `low`, n - low wraps past high - low.
  bool holds(int32_t n) const {
    return low <= high && static_cast<uint64_t>(n - low) <= static_cast<uint64_t>(high - low);
  }
};

Range range_of(IntegerTest::Kind kind, int32_t value) {
  Range range;
  range.narrow(kind, value);
  return range;
}

// The tests of one column, read once.
struct ColumnRange {
  int32_t column;
  Range range;
};

std::vector<ColumnRange> ranges_by_column(const std::vector<IntegerTest>& tests) {
  std::vector<ColumnRange> ranges;
  for (const IntegerTest& test : tests) {
    auto known =
        std::find_if(ranges.begin(), ranges.end(), [&test](const ColumnRange& r) { return r.column == test.column; });
    if (known == ranges.end()) known = ranges.insert(ranges.end(), {test.column, Range()});
    known->range.narrow(test.kind, test.value);
  }
  return ranges;
}

// The data rows from 1 to end - 1 whose integers fall in every range, and
// whether that is all of them.
std::vector<int32_t> rows_in_ranges(const Matrix& grid, const std::vector<ColumnRange>& ranges, bool& all) {
  std::vector<IntegerColumn> columns;
  for (const ColumnRange& r : ranges) columns.push_back(grid.integers(r.column));
  std::vector<int32_t> rows;
  const int32_t end = grid.stored_end();
  if (columns.size() == 1) {
    // The usual case, a band on one column, in a loop of its own.
    // Every row is written and the count moves on past the passing ones:
    // no branch to mispredict when about every other row passes.
    const IntegerColumn& integers = columns[0];
    const Range range = ranges[0].range;
    rows.resize(static_cast<size_t>(std::max(end - 1, 0)));
    size_t kept = 0;
    for (int32_t i = 1; i < end; ++i) {
      rows[kept] = i;
      kept += range.holds(integers[i]);
    }
    rows.resize(kept);
  } else {
    for (int32_t i = 1; i < end; ++i) {
      bool passes = true;
      for (size_t c = 0; c < columns.size() && passes; ++c) passes = ranges[c].range.holds(columns[c][i]);
      if (passes) rows.push_back(i);
    }
  }
  all = static_cast<int64_t>(rows.size()) == std::max(end - 1, 0);
  return rows;
}

Table select_in_range(const Table& table, std::string table_name, int32_t column, Range range) {
  const IntegerColumn integers = table.get_matrix().integers(column);
  return select_rows(table, std::move(table_name), [&integers, range](int32_t r) { return range.holds(integers[r]); });
}

}  // namespace

Table Table::select(int32_t column, std::string value) const { return select_all({{column, value}}); }

Table Table::select_all(const std::vector<std::pair<int32_t, std::string_view>>& wanted, bool keep_name) const {
  // Equal texts are equal cells: each value is made a cell once, and each
  // row's cell compared with it as a word.
  std::vector<std::pair<int32_t, Cell>> cells;
  cells.reserve(wanted.size());
  for (const auto& [column, value] : wanted) cells.emplace_back(column, Cell(value));
  std::string result_name = name;
  if (!keep_name) {
    for (size_t k = 0; k < wanted.size(); ++k) result_name += "_select";
  }
  return select_rows(*this, std::move(result_name), [this, &cells](int32_t r) {
    return std::all_of(cells.begin(), cells.end(), [this, r](const auto& wanted_cell) {
      return matrix.cell_at(r, wanted_cell.first) == wanted_cell.second;
    });
  });
}

Table Table::select_less(int32_t column, int32_t value) const {
  return select_in_range(*this, name + "_select_less", column, range_of(IntegerTest::Kind::less, value));
}

Table Table::select_less_equal(int32_t column, int32_t value) const {
  return select_in_range(*this, name + "_select_less", column, range_of(IntegerTest::Kind::less_equal, value));
}

Table Table::select_bigger(int32_t column, int32_t value) const {
  return select_in_range(*this, name + "_select_bigger", column, range_of(IntegerTest::Kind::bigger, value));
}

Table Table::select_bigger_equal(int32_t column, int32_t value) const {
  return select_in_range(*this, name + "_select_bigger", column, range_of(IntegerTest::Kind::bigger_equal, value));
}

Table Table::select_integers(const std::vector<IntegerTest>& tests) const {
  bool all = false;
  std::vector<int32_t> rows = rows_in_ranges(matrix, ranges_by_column(tests), all);
  if (all) return *this;
  Table result(name);
  result.matrix = matrix.with_rows(rows);
  return result;
}
