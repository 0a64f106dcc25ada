/*
 * Checks how a Table prints, copies and finds rows, mostly by comparing it with tables spelled out
 * through make_table. The row look-up is tested twice over: hand-written cases settle what spare
 * rows, differing widths and empty cells mean, and random tables then compare it with
 * literal::has_row as the reference.
 */
#include "table/table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "table/literal_ops.h"
#include "table/random_tables.h"
#include "table_text.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(TableTest, PrintsTheNameAndTheGrid) {
  const Table emp = make_table("emp", 10, {{"nev", "kor"}, {"Bob", "30"}});
  EXPECT_EQ(printed(emp), "A tabla neve: emp\nnev\tkor\t\nBob\t30\t\n");
  EXPECT_EQ(printed_to(emp), "emp(nev,kor)\nBob,30\n");
  EXPECT_EQ(printed(Table()), "A tabla neve: \n");
}

TEST(TableTest, CopiesAreIndependent) {
  const Table source = make_table("emp", 3, {{"nev"}, {"Bob"}});
  {
    Table copy = source;
    copy.set_name("other");
    copy.set_column_name("name", 0);
    copy.get_matrix().at(1, 0) = "Ann";
  }
  EXPECT_TRUE(same_table(make_table("emp", 3, {{"nev"}, {"Bob"}}), source));
  Table self = source;
  Table& alias = self;
  self = alias;
  EXPECT_TRUE(same_table(source, self));
}

TEST(TableTest, HasRowLooksAtEveryRowOfTheCapacity) {
  struct Case {
    const char* what;
    int32_t capacity;
    Rows rows;
    Rows other;
    bool found;
  };
  // The row sought is row 1 of `other`. With capacity 3 and only a header stored, the spare rows
  // read as empty, so {"", ""} is found; with capacity 2 and one data row, no spare row is left to
  // match.
  const Case cases[] = {
      {"an empty row in a spare row", 3, {{"A", "B"}}, {{"A", "B"}, {"", ""}}, true},
      {"a filled row among spare rows", 3, {{"A", "B"}}, {{"A", "B"}, {"", "1"}}, false},
      {"no spare row left", 2, {{"A"}, {"1"}}, {{"A"}, {""}}, false},
      {"a row behind an empty column-0 cell", 5, {{"A"}, {""}, {"2"}}, {{"A"}, {"2"}}, true},
      {"a wider other", 3, {{"A"}, {"1"}}, {{"A", "B"}, {"1", ""}}, false},
      {"a narrower other, padded", 3, {{"A", "B"}, {"1", ""}}, {{"A"}, {"1"}}, true},
      {"a narrower other, not padded", 3, {{"A", "B"}, {"1", "2"}}, {{"A"}, {"1"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Table table = make_table("t", c.capacity, c.rows);
    EXPECT_EQ(table.has_row(make_table("o", 3, c.other), 1), c.found);
  }
}

TEST(TableTest, HasRowFindsAnEmptyRowInAGridWithoutStoredRows) {
  Table table("t");
  table.get_matrix().set_size(3, 2);
  EXPECT_TRUE(table.has_row(make_table("o", 3, {{"A", "B"}, {"", ""}}), 1));
  EXPECT_FALSE(table.has_row(make_table("o", 3, {{"A", "B"}, {"", "1"}}), 1));
  // Cut down to its header row, the grid still has an empty row 0, yet nothing is found: the
  // search leaves the header out.
  table.get_matrix().set_size(1, 2);
  EXPECT_FALSE(table.has_row(make_table("o", 3, {{"A", "B"}, {"", ""}}), 1));
}

TEST(TableTest, HasRowMatchesTheRowLoopsOnRandomTables) {
  RandomTables random(19);
  for (int round = 0; round < 3000; ++round) {
    const Table table = random.table("t", 1 + random.below(3));
    // A nonzero draw compares the table with a copy of itself, so that many look-ups succeed.
    const Table other = random.below(4) ? table : random.table("o", 1 + random.below(4));
    for (int32_t row = 0; row < other.get_matrix().get_x(); ++row) {
      ASSERT_EQ(literal::has_row(table, other, row), table.has_row(other, row))
          << describe(table) << describe(other) << "row " << row;
    }
  }
}

TEST(TableDeathTest, ColumnNamesStayInsideTheGrid) {
  Table table = make_table("t", 2, {{"A", "B"}});
  // Two columns allow the indexes 0 and 1, so 2 is the first one refused; the pattern has to
  // appear in what the dying process prints.
  EXPECT_DEATH(table.set_column_name("C", 2), "0 <= j && j < y");
}

}  // namespace
