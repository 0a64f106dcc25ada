/*
 * Projects tables onto lists of columns and compares each result, name and capacity included, with
 * a plain row loop on seeded random tables and with hand-written tables in fixed cases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "table/literal_ops.h"
#include "table/random_tables.h"
#include "table/table.h"

namespace {

TEST(ProjectionTest, MatchesTheRowLoopsOnRandomTables) {
  RandomTables random(5);
  for (int round = 0; round < 4000; ++round) {
    const Table table = random.table("p", 1 + random.below(3));
    // Zero to four columns are drawn, repeats allowed, from a table of one to three, so empty and
    // widening projections both occur.
    std::vector<int32_t> columns(static_cast<size_t>(random.below(5)));
    for (int32_t& column : columns) column = random.below(table.get_matrix().get_y());
    SCOPED_TRACE(describe(table) + "columns " + std::to_string(columns.size()));
    ASSERT_TRUE(same_table(literal::project(table, columns), table.project(columns)));
  }
}

TEST(ProjectionTest, ReordersRepeatsAndKeepsRowNumbers) {
  struct Case {
    std::vector<int32_t> columns;
    std::vector<std::vector<std::string>> expected;
  };
  const Table table = make_table("t", 5, {{"P", "Q", "R"}, {"1", "2", "3"}, {"4", "2", "6"}});
  const Case cases[] = {
      {{2, 0}, {{"R", "P"}, {"3", "1"}, {"6", "4"}}},
      {{1, 1}, {{"Q", "Q"}, {"2", "2"}, {"2", "2"}}},
      {{1}, {{"Q"}, {"2"}, {"2"}}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same_table(make_table("t_project", 5, c.expected), table.project(c.columns)));
  }
  const Table none = table.project({});
  EXPECT_EQ(none.get_matrix().get_x(), 5);
  EXPECT_EQ(none.get_matrix().get_y(), 0);
}

TEST(ProjectionTest, StopsAtTheOperandsFirstEmptyColumnZeroCell) {
  const Table headless = make_table("t", 4, {{"", "Q"}, {"1", "2"}});
  EXPECT_TRUE(same_table(make_table("t_project", 4, {{""}}), headless.project({1})));
  // Data rows end where the operand's column 0 is empty, even if that column is not projected: row
  // 2 has no P, so its 3 and the 5 after it are left out, while the 2 stays.
  const Table hidden = make_table("t", 5, {{"P", "Q"}, {"1", "2"}, {"", "3"}, {"4", "5"}});
  EXPECT_TRUE(same_table(make_table("t_project", 5, {{"Q"}, {"2"}}), hidden.project({1})));
}

}  // namespace
