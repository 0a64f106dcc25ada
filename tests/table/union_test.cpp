#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "table/literal_ops.h"
#include "table/random_tables.h"
#include "table/table.h"
#include "table_text.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Right operands often hold copies of left rows, cut or padded to their
// own width, so that rows are found.
Table right_operand(RandomTables& random, const Table& left) {
  Table right = random.table("q", 1 + random.below(4));
  Matrix& m = right.get_matrix();
  const Matrix& l = left.get_matrix();
  for (int32_t i = 1; i < m.stored_end(); ++i) {
    if (random.below(2)) continue;
    const int32_t source = random.below(l.get_x());
    for (int32_t j = 0; j < m.get_y(); ++j) m.at(i, j) = j < l.get_y() ? l.get(source, j) : CellText();
  }
  return right;
}

TEST(UnionTest, MatchesTheRowLoopsOnRandomTables) {
  RandomTables random(13);
  int32_t dropped_rows = 0;
  for (int round = 0; round < 6000; ++round) {
    const Table left = random.table("p", 1 + random.below(3));
    const Table right = round % 10 == 0 ? left : right_operand(random, left);
    SCOPED_TRACE(describe(left) + describe(right));
    const Table result = left.unio(right);
    ASSERT_TRUE(same_table(literal::unio(left, right), result));
    dropped_rows +=
        right.get_matrix().visible_end() - 1 - (result.get_matrix().visible_end() - left.get_matrix().visible_end());
  }
  EXPECT_GT(dropped_rows, 600);
}

// Merging several results into one table in place, with one row set kept
// across the merges, matches replacing the table by its union each time.
TEST(UnionTest, MergesInPlaceLikeRepeatedUnions) {
  RandomTables random(29);
  for (int round = 0; round < 1500; ++round) {
    Table merged = random.table("p", 1 + random.below(3));
    Table expected = merged;
    RowSet rows(merged.get_matrix());
    std::string trace = describe(merged);
    for (int step = 0; step < 4; ++step) {
      const Table right = right_operand(random, expected);
      trace += describe(right);
      SCOPED_TRACE(trace);
      expected = literal::unio(expected, right);
      expected.set_name("p");
      merged.merge(right, rows);
      ASSERT_TRUE(same_table(expected, merged));
    }
  }
}

// literal::unio, but each row it adds is added only the first time it
// comes: what a merge into a set of rows gives.
Table distinct_union(const Table& left, const Table& right) {
  const Table all = literal::unio(left, right);
  const Matrix& l = left.get_matrix();
  const Matrix& u = all.get_matrix();
  int32_t left_rows = 0;
  while (left_rows < l.get_x() && !l.get(left_rows, 0).empty()) ++left_rows;
  Table result = literal::make_result(left.get_name(), u.get_x(), u.get_y());
  std::set<std::vector<std::string>> added;
  int32_t out = 0;
  for (int32_t i = 0; i < u.get_x() && !u.get(i, 0).empty(); ++i) {
    std::vector<std::string> row;
    for (int32_t c = 0; c < u.get_y(); ++c) row.emplace_back(u.get(i, c));
    if (i >= left_rows && !added.insert(row).second) continue;
    for (int32_t c = 0; c < u.get_y(); ++c) result.get_matrix().at(out, c) = row[static_cast<size_t>(c)];
    ++out;
  }
  return result;
}

// Merging without repeats adds the right rows the table lacks, each once
// (the first of right rows equal in the table's width), also when the right
// operand is narrower or wider, and the set stays right for the next merge.
TEST(UnionTest, MergesWithoutRepeatsKeepTheFirstOfEqualRows) {
  RandomTables random(37);
  int32_t repeats_dropped = 0;
  for (int round = 0; round < 1500; ++round) {
    Table merged = random.table("p", 1 + random.below(3));
    Table expected = merged;
    RowSet rows(merged.get_matrix());
    std::string trace = describe(merged);
    for (int step = 0; step < 3; ++step) {
      Table right = right_operand(random, expected);
      // Repeats within the right operand: its first rows again.
      Matrix& r = right.get_matrix();
      const int32_t end = r.stored_end();
      const int32_t half = end / 2;
      for (int32_t i = std::max(half, 1); i < end; ++i) {
        for (int32_t j = 0; j < r.get_y(); ++j) r.at(i, j) = r.get(i - half + 1, j);
      }
      trace += describe(right);
      SCOPED_TRACE(trace);
      repeats_dropped += literal::unio(expected, right).get_matrix().visible_end();
      expected = distinct_union(expected, right);
      repeats_dropped -= expected.get_matrix().visible_end();
      merged.merge_distinct(right, rows);
      ASSERT_TRUE(same_table(expected, merged));
    }
  }
  EXPECT_GT(repeats_dropped, 1000);
}

// One of a few selections of `table`: a view that lists some of its rows.
Table random_selection(RandomTables& random, const Table& table) {
  const int32_t column = random.below(table.get_matrix().get_y());
  switch (random.below(3)) {
    case 0:
      return table.select_less(column, random.integer());
    case 1:
      return table.select_bigger_equal(column, random.integer());
    default:
      return table.select(column, random.cell());
  }
}

// Views of one table merged into a view of it take its rows over without
// copying them; the result still matches repeated unions, and writing to it
// leaves the table alone.
TEST(UnionTest, MergesViewsOfOneTableLikeRepeatedUnions) {
  RandomTables random(31);
  int32_t added_rows = 0;
  for (int round = 0; round < 1500; ++round) {
    Table base = random.table("p", 1 + random.below(3));
    if (random.below(2)) base = base.project({base.get_matrix().get_y() - 1, 0});
    const Table snapshot = base;
    Table merged = random_selection(random, base);
    Table expected = merged;
    RowSet rows(merged.get_matrix());
    std::string trace = describe(base) + describe(merged);
    for (int step = 0; step < 4; ++step) {
      const Table right = random_selection(random, base);
      trace += describe(right);
      SCOPED_TRACE(trace);
      expected = literal::unio(expected, right);
      expected.set_name(merged.get_name());
      const int32_t before = merged.get_matrix().visible_end();
      merged.merge(right, rows);
      ASSERT_TRUE(same_table(expected, merged));
      added_rows += merged.get_matrix().visible_end() - before;
    }
    if (merged.get_matrix().visible_end() > 1) merged.get_matrix().at(1, 0) = "changed";
    ASSERT_TRUE(same_table(snapshot, base));
  }
  EXPECT_GT(added_rows, 1000);
}

// A table whose first column name is empty has no visible rows: a merge drops
// its header, and the next one writes its first row into row 0, where a
// union never finds a match.
TEST(UnionTest, ARowMergedIntoRowZeroIsNoMatchForLaterMerges) {
  const Table start = make_table("p", 3, {{"", "X"}});
  const std::vector<Table> rights = {make_table("q", 3, {{"X"}}), make_table("q", 3, {{"X"}, {"a"}, {"7"}}),
                                     make_table("q", 3, {{"X"}, {"a"}})};
  Table merged = start;
  Table expected = start;
  RowSet rows(merged.get_matrix());
  for (const Table& right : rights) {
    merged.merge(right, rows);
    expected = literal::unio(expected, right);
    expected.set_name("p");
    EXPECT_TRUE(same_table(expected, merged));
  }
  EXPECT_EQ(merged.get_matrix().get(2, 0), "a");
}

TEST(UnionTest, DropsOnlyRightRowsThatTheLeftOperandHolds) {
  struct Case {
    const char* what;
    Rows left;
    Rows right;
    Rows expected;
  };
  const Case cases[] = {
      {"no right data rows", {{"A", "B"}, {"1", "2"}}, {{"A", "B"}}, {{"A", "B"}, {"1", "2"}}},
      {"no left data rows", {{"A", "B"}}, {{"C", "D"}, {"1", "2"}, {"1", "2"}}, {{"A", "B"}, {"1", "2"}, {"1", "2"}}},
      {"an equal row is dropped, a new one twice is added twice",
       {{"A", "B"}, {"1", "2"}},
       {{"A", "B"}, {"1", "2"}, {"3", "4"}, {"3", "4"}},
       {{"A", "B"}, {"1", "2"}, {"3", "4"}, {"3", "4"}}},
      {"case and trailing blanks differ", {{"A"}, {"a"}}, {{"A"}, {"A"}, {"a "}, {"a"}}, {{"A"}, {"a"}, {"A"}, {"a "}}},
      {"a wider right row is cut and never found",
       {{"A"}, {"1"}},
       {{"A", "B"}, {"1", "2"}, {"1", ""}},
       {{"A"}, {"1"}, {"1"}, {"1"}}},
      {"a narrower right row is found when the left row's extra cells are empty",
       {{"A", "B"}, {"1", ""}, {"2", "x"}},
       {{"A"}, {"1"}, {"2"}},
       {{"A", "B"}, {"1", ""}, {"2", "x"}, {"2", ""}}},
      {"a left row behind an empty column-0 cell still counts",
       {{"A"}, {"1"}, {""}, {"2"}},
       {{"A"}, {"2"}, {"3"}},
       {{"A"}, {"1"}, {"3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Table left = make_table("p", 5, c.left);
    const Table result = left.unio(make_table("q", 4, c.right));
    EXPECT_TRUE(same_table(make_table("p<- UNIO ->q", 9, c.expected), result));
  }
}

// A table of one row is already its own set: distinct() shares the store it
// reads when that row fills most of it and nothing else is stored, and in
// every case gives the rows and the capacity of a merge into an empty table.
TEST(UnionTest, DistinctSharesTheStoreOfASingleRowOnlyWhenNothingElseIsKept) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> rows;  // the header first
    std::function<Table(const Table&)> operand;
    bool same_store;
    const char* expected;
  };
  const auto whole = [](const Table& t) { return t; };
  const auto second_row = [](const Table& t) {
    Table view(t.get_name());
    view.get_matrix() = t.get_matrix().with_rows({2});
    return view;
  };
  const auto capacity_cut = [](const Table& t) {
    Table cut = t;
    cut.get_matrix().set_x(2);
    return cut;
  };
  const Case cases[] = {
      {"one row of its own", {{"a", "b"}, {"1", "2"}}, whole, true, "(a,b)\n1,2\n"},
      {"a view of one of two rows", {{"a", "b"}, {"1", "2"}, {"3", "4"}}, second_row, true, "(a,b)\n3,4\n"},
      {"a view of one of four rows",
       {{"a", "b"}, {"1", "2"}, {"3", "4"}, {"5", "6"}, {"7", "8"}},
       second_row,
       false,
       "(a,b)\n3,4\n"},
      {"two equal rows", {{"a", "b"}, {"1", "2"}, {"1", "2"}}, whole, false, "(a,b)\n1,2\n"},
      {"a row hidden past the capacity", {{"a", "b"}, {"1", "2"}, {"3", "4"}}, capacity_cut, false, "(a,b)\n1,2\n"},
      {"a spare row after the data row", {{"a", "b"}, {"1", "2"}, {"", "4"}}, whole, false, "(a,b)\n1,2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table source("t");
    source.get_matrix().set_size(6, 2);
    for (size_t i = 0; i < c.rows.size(); ++i) {
      for (size_t j = 0; j < 2; ++j)
        source.get_matrix().at(static_cast<int32_t>(i), static_cast<int32_t>(j)) = c.rows[i][j];
    }
    const Table operand = c.operand(source);
    const Table result = operand.distinct();
    EXPECT_EQ(result.get_matrix().store() == operand.get_matrix().store(), c.same_store);
    EXPECT_EQ(printed_to(result.get_matrix()), c.expected);
    EXPECT_EQ(result.get_matrix().get_x(), 1 + operand.get_matrix().get_x());
    EXPECT_EQ(result.get_matrix().stored_end(), result.get_matrix().data_end());
  }
}

TEST(UnionTest, WithItselfAddsNothing) {
  const Table table = make_table("p", 4, {{"A", "B"}, {"1", "2"}, {"1", "2"}, {"3", ""}});
  EXPECT_TRUE(
      same_table(make_table("p<- UNIO ->p", 8, {{"A", "B"}, {"1", "2"}, {"1", "2"}, {"3", ""}}), table.unio(table)));
}

TEST(UnionTest, CapacityStopsAtTheLargestGrid) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const Table left = make_table("p", kMax - 5, {{"A"}, {"1"}});
  const Table result = left.unio(make_table("q", 10, {{"A"}, {"2"}}));
  EXPECT_EQ(result.get_matrix().get_x(), kMax);
  EXPECT_EQ(result.get_matrix().get(2, 0), "2");
}

}  // namespace

// Equal rows take one slot: were each kept, every look-up of that row would
// walk all of them, and merging into a table of many equal rows would grow
// with the square of their number.
TEST(UnionTest, RowSetHoldsEqualRowsOnce) {
  Table table("p");
  Matrix& grid = table.get_matrix();
  grid.set_size(5002, 2);
  grid.at(0, 0) = "X";
  grid.at(0, 1) = "Y";
  for (int32_t i = 1; i <= 5000; ++i) {
    grid.at(i, 0) = "a";
    grid.at(i, 1) = i % 2 ? "1" : "2";
  }
  RowSet rows(grid);
  EXPECT_EQ(rows.size(), 2u);
  grid.at(5001, 0) = "a";
  grid.at(5001, 1) = "1";
  rows.insert(5001);
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows.contains(grid, 5001));
}

namespace {

// A grid of `rows` distinct rows, (i % 1000, i / 1000) and then "z" in each
// further column of `width`, and a probe of the same rows but for column
// `differing`, whose cells are the grid's with an "x" appended.
struct LargeGrids {
  LargeGrids(int32_t rows, int32_t width, int32_t differing);
  Table table{"p"};
  Table probe_table{"q"};
  Matrix& grid = table.get_matrix();
  Matrix& probe = probe_table.get_matrix();
};

LargeGrids::LargeGrids(int32_t rows, int32_t width, int32_t differing) {
  grid.set_size(rows + 1, width);
  probe.set_size(rows + 1, width);
  for (int32_t j = 0; j < width; ++j) grid.at(0, j) = "C";
  for (int32_t i = 1; i <= rows; ++i) {
    grid.at(i, 0) = std::to_string(i % 1000);
    grid.at(i, 1) = std::to_string(i / 1000);
    for (int32_t j = 2; j < width; ++j) grid.at(i, j) = "z";
    for (int32_t j = 0; j < width; ++j) {
      std::string cell(grid.get(i, j).view());
      if (j == differing) cell += "x";
      probe.at(i, j) = cell;
    }
  }
}

}  // namespace

// A set grows past the slots that fill large blocks of their own both one
// row at a time and by a whole run of new rows, and holds every row once
// after each way.
TEST(UnionTest, LargeRowSetsKeepEveryRowAsTheyGrow) {
  constexpr int32_t kRows = 400000;
  const LargeGrids grids(kRows, 2, 1);
  const Matrix& grid = grids.grid;
  RowSet one_by_one(grid, 2);
  for (int32_t i = 1; i <= kRows; ++i) ASSERT_TRUE(one_by_one.insert(i)) << i;
  RowSet all_at_once(grid, 2);
  all_at_once.insert_new_rows(1, kRows + 1);
  for (const RowSet* rows : {&one_by_one, &all_at_once}) {
    EXPECT_EQ(rows->size(), static_cast<size_t>(kRows));
    for (int32_t i = 1; i <= kRows; ++i) {
      ASSERT_TRUE(rows->contains(grid, i)) << i;
      ASSERT_FALSE(rows->contains(grids.probe, i)) << i;
    }
  }
  EXPECT_FALSE(one_by_one.insert(kRows));
}

// A large set of chosen rows, read in fewer cells than its grid has, keeps
// exactly those rows through each growth, whatever order they came in: a
// growth places them again from their cells, read as narrow as the set.
TEST(UnionTest, LargeRowSetsOfChosenRowsKeepExactlyThemAsTheyGrow) {
  constexpr int32_t kRows = 600000;
  const LargeGrids grids(kRows, 3, 2);
  const Matrix& grid = grids.grid;
  const auto chosen = [](int32_t i) { return i % 3 != 0; };
  RowSet rows(grid, 2);
  for (int32_t i = kRows; i >= 1; --i) {
    if (chosen(i)) {
      ASSERT_TRUE(rows.insert(i)) << i;
    }
  }
  EXPECT_EQ(rows.size(), static_cast<size_t>(kRows - kRows / 3));
  for (int32_t i = 1; i <= kRows; ++i) {
    ASSERT_EQ(rows.contains(grid, i), chosen(i)) << i;
    ASSERT_EQ(rows.contains(grids.probe, i), chosen(i)) << i;
  }
}

// A set made empty grows from its few first slots one row at a time, and
// tells rows apart by every cell, the last one included, at each width.
TEST(UnionTest, RowSetGrowsFromEmptyAndComparesEveryCell) {
  for (const int32_t width : {1, 2, 5}) {
    constexpr int32_t kRows = 300;
    Table table("p");
    Matrix& grid = table.get_matrix();
    grid.set_size(kRows + 1, width);
    Table probe("q");
    probe.get_matrix().set_size(kRows + 1, width);
    for (int32_t j = 0; j < width; ++j) grid.at(0, j) = "C";
    for (int32_t i = 1; i <= kRows; ++i) {
      for (int32_t j = 0; j + 1 < width; ++j) grid.at(i, j) = "a";
      std::string last = width == 1 ? "a" : "";  // appended: g++ 12 warns falsely on a literal + to_string
      last += std::to_string(i);
      grid.at(i, width - 1) = last;
      for (int32_t j = 0; j < width; ++j) probe.get_matrix().at(i, j) = grid.get(i, j);
      // The probe's last cell differs from every row's in the grid.
      probe.get_matrix().at(i, width - 1) = std::string(grid.get(i, width - 1)) + "x";
    }
    RowSet rows(grid, width);
    for (int32_t i = 1; i <= kRows; ++i) {
      EXPECT_TRUE(rows.insert(i)) << width << " " << i;
      EXPECT_FALSE(rows.insert(i)) << width << " " << i;
      EXPECT_TRUE(rows.contains(grid, i)) << width << " " << i;
      EXPECT_FALSE(rows.contains(probe.get_matrix(), i)) << width << " " << i;
    }
    EXPECT_EQ(rows.size(), static_cast<size_t>(kRows));
    for (int32_t i = 1; i <= kRows; ++i) EXPECT_TRUE(rows.contains(grid, i)) << width << " " << i;
  }
}
