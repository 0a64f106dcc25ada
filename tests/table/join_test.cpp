#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "table/literal_ops.h"
#include "table/random_tables.h"
#include "table/table.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Right operands often repeat the left one's values, so that rows meet.
Table right_operand(RandomTables& random, const Table& left) {
  Table right = random.table("q", 1 + random.below(3));
  Matrix& m = right.get_matrix();
  const Matrix& l = left.get_matrix();
  // With a header alone on the left there is no data row to draw from, and the loop is skipped.
  for (int32_t i = 1; i < m.stored_end() && l.stored_end() > 1; ++i) {
    // Row 0 is the header, so the draw is shifted by one: with stored_end() at 4 it picks from
    // rows 1 to 3.
    const int32_t source = 1 + random.below(l.stored_end() - 1);
    // A draw of 0 ends the row early, so the cells after it keep their own random values and some
    // rows match only in part.
    for (int32_t j = 0; j < m.get_y() && random.below(3); ++j) {
      m.at(i, j) = l.get(source, random.below(l.get_y()));
    }
  }
  return right;
}

TEST(JoinTest, MatchesTheRowLoopsOnRandomTables) {
  RandomTables random(7);
  int32_t joined_rows = 0;
  for (int round = 0; round < 6000; ++round) {
    const Table left = random.table("p", 1 + random.below(3));
    const Table right = right_operand(random, left);
    SCOPED_TRACE(describe(left) + describe(right));
    const Table result = left.join(right);
    ASSERT_TRUE(same_table(literal::join(left, right), result));
    // A pair without shared column names falls back to the product, which has another name, so
    // only real joins count here.
    if (result.get_name() == "p<- JOIN ->q") joined_rows += result.get_matrix().visible_end() - 1;
  }
  EXPECT_GT(joined_rows, 1000);
}

TEST(JoinTest, JoinThenProjectMatchesTheRowLoopsOnRandomTables) {
  RandomTables random(13);
  int32_t kept_rows = 0;
  for (int round = 0; round < 6000; ++round) {
    const Table left = random.table("p", 1 + random.below(3));
    // Every fourth round takes an unrelated right table, where matches come only by chance.
    const Table right = round % 4 ? right_operand(random, left) : random.table("q", 1 + random.below(3));
    // The joined width depends on which names are shared, so it is read off the literal join. The
    // column draws below must stay under it, and one column may be drawn twice.
    const int32_t width = literal::join(left, right).get_matrix().get_y();
    std::vector<int32_t> columns;
    for (int32_t k = 1 + random.below(3); k > 0; --k) columns.push_back(random.below(width));
    std::string trace = describe(left) + describe(right) + "columns";
    for (int32_t c : columns) (trace += ' ') += std::to_string(c);
    SCOPED_TRACE(trace);
    const Table result = left.join_project(right, columns);
    ASSERT_TRUE(same_table(literal::project(literal::join(left, right), columns), result));
    kept_rows += result.get_matrix().visible_end() - 1;
  }
  EXPECT_GT(kept_rows, 1000);
}

// Wide operands, whose columns are matched through an index of the right
// header's names; names repeat on both sides, so a column may pair with
// several.
TEST(JoinTest, WideTablesMatchTheRowLoops) {
  RandomTables random(17);
  int32_t joined_rows = 0;
  for (int round = 0; round < 400; ++round) {
    Table left = random.table("p", 17 + random.below(24));
    // Names of their own, but now and then one column twice, with equal
    // cells, so that rows can meet on both.
    Matrix& grid = left.get_matrix();
    for (int32_t j = 0; j < grid.get_y(); ++j) grid.at(0, j) = std::string("c") += std::to_string(j);
    if (round % 2 && grid.get_x() > 0) {
      for (int32_t i = 0; i < grid.get_x(); ++i) grid.at(i, grid.get_y() - 1) = std::string(grid.get(i, 1));
    }
    // Columns of the left operand, shuffled and some repeated, so that rows
    // meet; now and then a table of its own.
    std::vector<int32_t> picked;
    for (int32_t k = 17 + random.below(24); k > 0; --k) picked.push_back(random.below(left.get_matrix().get_y()));
    Table right = round % 4 ? literal::project(left, picked) : random.table("q", 17 + random.below(24));
    right.set_name("q");
    SCOPED_TRACE(describe(left) + describe(right));
    ASSERT_TRUE(same_table(literal::join(left, right), left.join(right)));
    const std::vector<int32_t> columns = {0, literal::join(left, right).get_matrix().get_y() - 1};
    ASSERT_TRUE(same_table(literal::project(literal::join(left, right), columns), left.join_project(right, columns)));
    joined_rows += std::max(left.join(right).get_matrix().visible_end() - 1, 0);
  }
  EXPECT_GT(joined_rows, 100);
}

// Wide headers whose names take each form a cell stores: short texts, long
// texts, digits and the empty name; names repeat on both sides, so that a
// left column pairs with several right ones, and the join's columns and
// rows must be those of the row loops.
TEST(JoinTest, WideHeadersOfEveryNameFormMatchTheRowLoops) {
  struct Case {
    const char* what;
    std::string (*name)(int32_t column);
  };
  const Case cases[] = {
      {"short names", [](int32_t c) { return std::string("v") += std::to_string(c % 23); }},
      {"long names", [](int32_t c) { return std::string("a_long_column_name_") += std::to_string(c % 23); }},
      {"digits", [](int32_t c) { return std::to_string(10000000 + c % 23); }},
      {"some empty names",
       [](int32_t c) { return c % 5 ? std::string("n") += std::to_string(c % 23) : std::string(); }},
  };
  RandomTables random(29);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 60; ++round) {
      Table left = random.table("p", 17 + random.below(24));
      Table right = random.table("q", 17 + random.below(24));
      for (Table* table : {&left, &right}) {
        Matrix& grid = table->get_matrix();
        if (grid.get_x() == 0) continue;
        const int32_t shift = random.below(23);
        for (int32_t j = 0; j < grid.get_y(); ++j) grid.at(0, j) = c.name(j + shift);
      }
      SCOPED_TRACE(describe(left) + describe(right));
      const Table expected = literal::join(left, right);
      ASSERT_TRUE(same_table(expected, left.join(right)));
      std::vector<std::string> header;
      for (int32_t j = 0; j < expected.get_matrix().get_y(); ++j) {
        header.emplace_back(expected.get_matrix().get_x() > 0 ? expected.get_matrix().get(0, j) : CellText());
      }
      EXPECT_EQ(header, left.join_columns(right));
      // The right columns of the shared pairs, in left-then-right order.
      std::vector<int32_t> keys;
      const Matrix& l = left.get_matrix();
      const Matrix& r = right.get_matrix();
      for (int32_t i = 0; i < l.get_y(); ++i) {
        for (int32_t j = 0; j < r.get_y(); ++j) {
          const CellText left_name = l.get_x() > 0 ? l.get(0, i) : CellText();
          if (left_name == (r.get_x() > 0 ? r.get(0, j) : CellText())) keys.push_back(j);
        }
      }
      EXPECT_EQ(keys, left.join_key_columns(right));
    }
  }
}

// The stored rows of a table, header first.
Rows stored_rows(const Table& table) {
  const Matrix& m = table.get_matrix();
  Rows rows;
  for (int32_t i = 0; i < m.stored_end(); ++i) {
    rows.emplace_back();
    for (int32_t j = 0; j < m.get_y(); ++j) rows.back().emplace_back(m.get(i, j));
  }
  return rows;
}

// `rows` (header first) without each data row that an earlier one repeats
// or that `left_out` names.
Rows first_of_each(const Rows& rows, const Rows& left_out = {}) {
  Rows kept;
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool repeat = std::find(kept.begin() + (kept.empty() ? 0 : 1), kept.end(), rows[i]) != kept.end();
    const bool dropped = std::find(left_out.begin(), left_out.end(), rows[i]) != left_out.end();
    if (i == 0 || (!repeat && !dropped)) kept.push_back(rows[i]);
  }
  return kept;
}

// A set of the result's width (or, now and then, one column wider) that
// holds some of the result's data rows and a row of its own.
Table held_table(RandomTables& random, const Rows& result, bool wider) {
  Rows rows = {Rows::value_type(result[0].size() + wider, "h")};
  for (size_t i = 1; i < result.size(); ++i) {
    if (random.below(2)) rows.push_back(result[i]);
  }
  rows.push_back(Rows::value_type(rows[0].size(), "own"));
  for (size_t i = 1; i < rows.size(); ++i) rows[i].resize(rows[0].size(), "w");
  return make_table("held", static_cast<int32_t>(rows.size()), rows);
}

// A random join without repeats: its operands, the columns it keeps and
// the rows of the plain join of those columns.
struct DistinctJoin {
  Table left;
  Table right;
  std::vector<int32_t> columns;
  Rows joined;

  // Whether the result, its first of each row, holds a row with an empty
  // first cell, which ends the rows it shows.
  bool ends_early() const {
    const Rows plain = first_of_each(joined);
    return std::any_of(plain.begin() + 1, plain.end(), [](const auto& row) { return row[0].empty(); });
  }
};

// The join of round `round`, or none when its left operand has no name in
// column 0 (it then shows no row).
std::optional<DistinctJoin> random_distinct_join(RandomTables& random, int round) {
  Table left = random.table("p", 1 + random.below(3));
  if (left.get_matrix().get(0, 0).empty()) return std::nullopt;
  Table right = round % 4 ? right_operand(random, left) : random.table("q", 1 + random.below(3));
  const int32_t width = literal::join(left, right).get_matrix().get_y();
  std::vector<int32_t> columns;
  for (int32_t k = 1 + random.below(3); k > 0; --k) columns.push_back(random.below(width));
  Rows joined = stored_rows(left.join_project(right, columns));
  return DistinctJoin{std::move(left), std::move(right), std::move(columns), std::move(joined)};
}

// A join without repeats writes the first of each row in the join's order,
// and no row of a set as wide as it that it is given. A row with an empty
// first cell, which ends the rows the result shows, makes it keep them
// all, so that it ends where it would; a set of another width is no help.
TEST(JoinTest, DistinctJoinWritesEachRowOnceAndNoneThatItsSetHolds) {
  RandomTables random(23);
  int32_t held_out = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::optional<DistinctJoin> join = random_distinct_join(random, round);
    if (!join) continue;
    const auto& [left, right, columns, joined] = *join;
    const Table target = held_table(random, joined, round % 5 == 0);
    const RowSet held(target.get_matrix());
    SCOPED_TRACE(describe(left) + describe(right) + describe(target));
    const Rows plain = first_of_each(joined);
    ASSERT_EQ(stored_rows(left.join_project_distinct(right, columns)), plain);
    const bool as_wide = held.width() == static_cast<int32_t>(columns.size());
    const Rows expected = join->ends_early() || !as_wide ? plain : first_of_each(joined, stored_rows(target));
    ASSERT_EQ(stored_rows(left.join_project_distinct(right, columns, {}, &held)), expected);
    held_out += static_cast<int32_t>(plain.size() - expected.size());
  }
  EXPECT_GT(held_out, 500);
}

// A join without repeats tells whether it left out the rows of the set it
// was given; when it did, adding its rows to that set's table unchecked
// (merge_new) gives the table and the set that the checked merge gives, and
// a later merge finds every row the set then holds.
TEST(JoinTest, RowsNewToTheirSetMergeLikeCheckedRows) {
  RandomTables random(41);
  int32_t merged_unchecked = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::optional<DistinctJoin> join = random_distinct_join(random, round);
    if (!join) continue;
    const auto& [left, right, columns, joined] = *join;
    Table unchecked = held_table(random, joined, round % 5 == 0);
    Table checked = unchecked;
    RowSet unchecked_rows(unchecked.get_matrix());
    RowSet checked_rows(checked.get_matrix());
    const Table later = right_operand(random, unchecked);
    SCOPED_TRACE(describe(left) + describe(right) + describe(unchecked) + describe(later));
    bool none_held = false;
    const Table result = left.join_project_distinct(right, columns, {}, &unchecked_rows, &none_held);
    ASSERT_EQ(none_held, !join->ends_early() && unchecked_rows.width() == static_cast<int32_t>(columns.size()));
    if (none_held) {
      unchecked.merge_new(result, unchecked_rows);
      merged_unchecked += result.get_matrix().data_end() - 1;
    } else {
      unchecked.merge_distinct(result, unchecked_rows);
    }
    checked.merge_distinct(result, checked_rows);
    ASSERT_TRUE(same_table(checked, unchecked));
    checked.merge_distinct(later, checked_rows);
    unchecked.merge_distinct(later, unchecked_rows);
    ASSERT_TRUE(same_table(checked, unchecked));
    ASSERT_EQ(unchecked_rows.size(), checked_rows.size());
  }
  EXPECT_GT(merged_unchecked, 500);
}

TEST(JoinTest, ProductMatchesTheRowLoopsOnRandomTables) {
  RandomTables random(11);
  for (int round = 0; round < 1000; ++round) {
    const Table left = random.table("p", 1 + random.below(3));
    const Table right = random.table("q", 1 + random.below(3));
    SCOPED_TRACE(describe(left) + describe(right));
    ASSERT_TRUE(same_table(literal::direct(left, right), left.direct(right)));
  }
}

TEST(JoinTest, SharesColumnsByName) {
  struct Case {
    const char* what;
    Rows left;
    Rows right;
    Rows expected;
  };
  // In each table the first row is the header. Every pair of equal names must agree: with X twice
  // on the left, row {1, 2} would need a right X equal to both 1 and 2, so only {1, 1} joins.
  const Case cases[] = {
      {"one shared column",
       {{"X", "Y"}, {"1", "2"}},
       {{"Y", "Z"}, {"2", "3"}, {"4", "3"}},
       {{"X", "Y", "Z"}, {"1", "2", "3"}}},
      {"both right columns shared",
       {{"X", "Y"}, {"1", "2"}, {"3", "4"}},
       {{"Y", "X"}, {"2", "1"}, {"4", "4"}},
       {{"X", "Y"}, {"1", "2"}}},
      {"a left name twice",
       {{"X", "X"}, {"1", "1"}, {"1", "2"}},
       {{"X", "Y"}, {"1", "a"}, {"2", "b"}},
       {{"X", "X", "Y"}, {"1", "1", "a"}}},
      {"a right name twice",
       {{"X", "Z"}, {"1", "z"}, {"2", "z"}},
       {{"X", "X"}, {"1", "1"}, {"2", "3"}},
       {{"X", "Z"}, {"1", "z"}}},
      {"an empty shared cell never matches",
       {{"X", "Y"}, {"a", ""}, {"b", "1"}},
       {{"Y", "Z"}, {"1", "f"}, {"", "e"}},
       {{"X", "Y", "Z"}, {"b", "1", "f"}}},
      {"left order, then right order",
       {{"X"}, {"1"}, {"2"}, {"1"}},
       {{"X", "Z"}, {"1", "p"}, {"2", "q"}, {"1", "r"}},
       {{"X", "Z"}, {"1", "p"}, {"1", "r"}, {"2", "q"}, {"1", "p"}, {"1", "r"}}},
      {"right rows past an empty column-0 cell still join",
       {{"X", "Y"}, {"1", "2"}},
       {{"Z", "X"}, {"p", "1"}, {"", "1"}, {"q", "1"}},
       {{"X", "Y", "Z"}, {"1", "2", "p"}, {"1", "2", ""}, {"1", "2", "q"}}},
      {"equal right rows repeat a left row",
       {{"X"}, {"a"}, {"b"}},
       {{"X"}, {"a"}, {"a"}, {"c"}},
       {{"X"}, {"a"}, {"a"}}},
      {"no right data rows", {{"X", "Y"}, {"1", "2"}}, {{"Y", "Z"}}, {{"X", "Y", "Z"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Table left = make_table("p", 8, c.left);
    // Capacity 8 is the left table's own, as the longest result here, five rows and a header, fits
    // in it.
    EXPECT_TRUE(same_table(make_table("p<- JOIN ->q", 8, c.expected), left.join(make_table("q", 6, c.right))));
  }
}

TEST(JoinTest, WithoutSharedNamesIsTheProduct) {
  const Table left = make_table("p", 5, {{"X", "Y"}, {"1", "2"}, {"3", "4"}});
  const Table right = make_table("q", 3, {{"Z"}, {"a"}, {"b"}});
  const Table expected = make_table(
      "p<- DIRECT ->q", 10000, {{"X", "Y", "Z"}, {"1", "2", "a"}, {"1", "2", "b"}, {"3", "4", "a"}, {"3", "4", "b"}});
  EXPECT_TRUE(same_table(expected, left.join(right)));
  EXPECT_TRUE(same_table(expected, left.direct(right)));
  EXPECT_TRUE(
      same_table(make_table("p<- DIRECT ->q", 10000, {{"X", "Y", "Z"}}), left.direct(make_table("q", 3, {{"Z"}}))));
}

// A table of `rows` data rows whose every cell is `text`.
Table uniform_table(const std::string& name, const std::vector<std::string>& header, int32_t rows,
                    const std::string& text) {
  Rows cells = {header};
  cells.resize(static_cast<size_t>(rows) + 1, std::vector<std::string>(header.size(), text));
  return make_table(name, rows + 1, cells);
}

TEST(JoinTest, GrowsTheCapacityToHoldEveryRow) {
  struct Case {
    int32_t left_rows;
    int32_t right_rows;
    std::vector<std::string> right_header;
    int32_t capacity;
  };
  // The capacity is the larger of the rows plus header and a floor, which is the left capacity for
  // a join and 10000 for a product: 150 * 100 + 1 = 15001, and 2 * 6 + 1 = 13 against a left
  // capacity of 3.
  const Case cases[] = {
      {150, 100, {"Z"}, 15001},  // a product past its 10000 rows
      {2, 6, {"X"}, 13},         // a join past its left capacity
      {20, 1, {"X"}, 21},        // the left capacity when it is enough
  };
  for (const Case& c : cases) {
    const Table left = uniform_table("p", {"X"}, c.left_rows, "k");
    const Table result = left.join(uniform_table("q", c.right_header, c.right_rows, "k"));
    EXPECT_EQ(result.get_matrix().get_x(), c.capacity);
    EXPECT_EQ(result.get_matrix().visible_end(), c.left_rows * c.right_rows + 1);
  }
}

}  // namespace

// Many right rows of one key share a bucket of the index, where all but the
// first of a key are known without comparing; the join still lists every
// match in row order, and rows of other keys in the bucket are told apart.
TEST(JoinTest, ManyRowsOfFewKeysMatchTheRowLoops) {
  RandomTables random(17);
  const std::vector<std::string> keys = {"k", "k", "k", "j", "a long key past the inline cell", "", "7"};
  for (int round = 0; round < 200; ++round) {
    Rows left_rows = {{"X", "K"}};
    // The 7 is the number of keys and must change with the list. "k" stands there three times, so
    // about three rows in seven share it, while the empty key joins nothing.
    for (int i = 0; i < 12; ++i) left_rows.push_back({std::to_string(i), keys[random.below(7)]});
    Rows right_rows = {{"K", "V"}};
    // V holds the row number, so a match listed out of order shows up as a different cell.
    for (int i = 0; i < 80; ++i) right_rows.push_back({keys[random.below(7)], std::to_string(i)});
    const Table left = make_table("p", 20, left_rows);
    const Table right = make_table("q", 100, right_rows);
    SCOPED_TRACE(describe(left) + describe(right));
    ASSERT_TRUE(same_table(literal::join(left, right), left.join(right)));
  }
}
