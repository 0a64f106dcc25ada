#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "table/literal_ops.h"
#include "table/random_tables.h"
#include "table/table.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct IntegerSelection {
  const char* op;
  Table (Table::*fast)(int32_t, int32_t) const;
  Table (*literal)(const Table&, int32_t, int32_t);
};

// The combined-tests round indexes this array by the numeric value of IntegerTest::Kind, so the
// entries must stay in the order of that enum.
const IntegerSelection kIntegerSelections[] = {
    {"<", &Table::select_less, &literal::select_less},
    {"<=", &Table::select_less_equal, &literal::select_less_equal},
    {">", &Table::select_bigger, &literal::select_bigger},
    {">=", &Table::select_bigger_equal, &literal::select_bigger_equal},
};

// An unknown operator records a failure without ending the test; the first entry is returned only
// because the reference needs something to refer to.
const IntegerSelection& selection(const std::string& op) {
  for (const IntegerSelection& s : kIntegerSelections) {
    if (op == s.op) return s;
  }
  ADD_FAILURE() << "no selection " << op;
  return kIntegerSelections[0];
}

TEST(SelectionTest, MatchesTheRowLoopsOnRandomTables) {
  RandomTables random(3);
  int32_t kept_rows = 0;
  for (int round = 0; round < 4000; ++round) {
    const Table table = random.table("p", 1 + random.below(3));
    const int32_t column = random.below(table.get_matrix().get_y());
    const std::string text = random.cell();
    const int32_t value = random.integer();
    SCOPED_TRACE(describe(table) + "column " + std::to_string(column) + ", text '" + text + "', value " +
                 std::to_string(value));
    const Table equal = table.select(column, text);
    ASSERT_TRUE(same_table(literal::select(table, column, text), equal));
    // visible_end counts the header row too, so one is taken off to add up data rows alone.
    kept_rows += equal.get_matrix().visible_end() - 1;
    for (const IntegerSelection& s : kIntegerSelections) {
      SCOPED_TRACE(s.op);
      const Table compared = (table.*s.fast)(column, value);
      ASSERT_TRUE(same_table(s.literal(table, column, value), compared));
      kept_rows += compared.get_matrix().visible_end() - 1;
    }
  }
  // Guards against a comparison that passes because results are empty: 4000 rounds of five
  // selections give 20000 results, which together must keep more than 6000 data rows.
  EXPECT_GT(kept_rows, 6000);
}

// Constants on many columns at once keep the rows, and get the name, of one
// selection after the other.
TEST(SelectionTest, SelectingOnManyColumnsAtOnceMatchesOneSelectionAfterTheOther) {
  RandomTables random(5);
  int32_t partly_kept = 0;
  for (int round = 0; round < 3000; ++round) {
    const Table table = random.table("p", 1 + random.below(6));
    const Matrix& grid = table.get_matrix();
    std::deque<std::string> texts;
    std::vector<std::pair<int32_t, std::string_view>> wanted;
    Table expected = table;
    std::string trace = describe(table);
    for (int k = random.below(5); k > 0; --k) {
      const int32_t column = random.below(grid.get_y());
      // Mostly a cell of some row, so that rows pass.
      const int32_t row = random.below(std::max(grid.stored_end(), 1));
      const std::string text = random.below(4) && row > 0 ? std::string(grid.get(row, column)) : random.cell();
      wanted.emplace_back(column, texts.emplace_back(text));
      expected = expected.select(column, text);
      trace += "'" + text + "' on " + std::to_string(column) + "; ";
    }
    SCOPED_TRACE(trace);
    const Table selected = table.select_all(wanted);
    ASSERT_TRUE(same_table(expected, selected));
    EXPECT_EQ(selected.get_name(), expected.get_name());
    // Keeping the table's name, the same rows under that name.
    Table renamed = expected;
    renamed.set_name(table.get_name());
    ASSERT_TRUE(same_table(renamed, table.select_all(wanted, true)));
    const int32_t kept = selected.get_matrix().visible_end();
    partly_kept += kept > 1 && kept < grid.visible_end();
  }
  EXPECT_GT(partly_kept, 100);
}

const IntegerTest::Kind kKinds[] = {IntegerTest::Kind::less, IntegerTest::Kind::less_equal, IntegerTest::Kind::bigger,
                                    IntegerTest::Kind::bigger_equal};

TEST(SelectionTest, TestsTogetherMatchTheSelectionsOneAfterTheOther) {
  RandomTables random(8);
  int32_t partly_kept = 0;
  for (int round = 0; round < 4000; ++round) {
    Table table = random.table("p", 1 + random.below(3));
    // Often a view, whose integers come from the store it shares, through
    // a list of rows or of columns.
    if (round % 3 == 1) table = table.select_bigger(0, -1);
    // The last column comes first and column 0 second, so a one-column table becomes two copies of
    // its column. Test columns are drawn from the new width further down.
    if (round % 3 == 2) table = table.project({table.get_matrix().get_y() - 1, 0});
    table.set_name("p");
    std::vector<IntegerTest> tests;
    Table expected = table;
    std::string trace = describe(table);
    for (int k = 1 + random.below(4); k > 0; --k) {
      // Members in a braced list are evaluated left to right, so column, kind and value take their
      // random draws in a fixed order.
      const IntegerTest test{random.below(table.get_matrix().get_y()), kKinds[random.below(4)], random.integer()};
      tests.push_back(test);
      const IntegerSelection& s = kIntegerSelections[static_cast<int>(test.kind)];
      // Each test filters what the previous ones left, so the chain keeps the rows that pass all
      // tests, which is what the single call has to return.
      expected = s.literal(expected, test.column, test.value);
      trace += std::string(s.op) + " " + std::to_string(test.value) + " on " + std::to_string(test.column) + "; ";
    }
    SCOPED_TRACE(trace);
    // Every chained selection may add to the name, while select_integers keeps its operand's name,
    // so the name is set back before the comparison.
    expected.set_name("p");
    const Table selected = table.select_integers(tests);
    ASSERT_TRUE(same_table(expected, selected));
    const int32_t kept = selected.get_matrix().visible_end();
    // Adds 1 when at least one data row stayed and at least one was dropped, for example an end of
    // 3 out of 5; all-or-nothing results would test little.
    partly_kept += kept > 1 && kept < table.get_matrix().visible_end();
  }
  EXPECT_GT(partly_kept, 200);
}

// Each write must show in the next selection above 6, even though the column was already read as
// integers: 5 becomes 7 and now passes, 9 becomes 1 and drops out, and 8 fills the last row of the
// capacity.
TEST(SelectionTest, IntegersOfACellThatChangedAreReadAgain) {
  Table table = make_table("p", 4, {{"N"}, {"5"}, {"9"}});
  const Table view = table.select_integers({{0, IntegerTest::Kind::bigger, 6}});
  EXPECT_TRUE(same_table(make_table("p", 4, {{"N"}, {"9"}}), view));
  // Written while the view shares the cells, and then while it alone holds them.
  table.get_matrix().at(1, 0) = "7";
  EXPECT_TRUE(same_table(make_table("p", 4, {{"N"}, {"7"}, {"9"}}),
                         table.select_integers({{0, IntegerTest::Kind::bigger, 6}})));
  table.get_matrix().at(2, 0) = "1";
  EXPECT_TRUE(
      same_table(make_table("p", 4, {{"N"}, {"7"}}), table.select_integers({{0, IntegerTest::Kind::bigger, 6}})));
  table.get_matrix().put_row(3, std::vector<std::string>{"8"});
  EXPECT_TRUE(same_table(make_table("p", 4, {{"N"}, {"7"}, {"8"}}),
                         table.select_integers({{0, IntegerTest::Kind::bigger, 6}})));
  // The view still reads the cells it was made of.
  EXPECT_TRUE(
      same_table(make_table("p", 4, {{"N"}, {"9"}}), view.select_integers({{0, IntegerTest::Kind::bigger, 6}})));
}

TEST(SelectionTest, ReadsCellsAsIntegers) {
  struct Case {
    std::string cell;
    std::string op;
    int32_t value;
    bool passes;
  };
  // A cell counts as the integer it starts with: "12abc" is 12, so it passes > 11 but not > 12.
  // Text without one counts as 0, and numbers beyond 32 bits stop at the nearest limit, so
  // 99999999999 equals kMax and is not above it.
  const Case cases[] = {
      {"abc", "<", 0, false},
      {"abc", "<=", 0, true},
      {"abc", ">=", 0, true},
      {"abc", ">", 0, false},
      {"12abc", ">", 11, true},
      {"12abc", ">", 12, false},
      {" 7", ">=", 7, true},
      {" 7", ">", 7, false},
      {"-3", "<", -2, true},
      {"99999999999", ">=", kMax, true},
      {"99999999999", ">", kMax, false},
      {"-99999999999", "<=", kMin, true},
      {"-99999999999", "<", kMin, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.cell + "' " + c.op + " " + std::to_string(c.value));
    const Table table = make_table("p", 2, {{"N", "M"}, {"r", c.cell}});
    const Table result = (table.*selection(c.op).fast)(1, c.value);
    // The tested cell is in column 1, so column 0 tells whether the row was kept: "r" if so, and
    // an empty spare row if not.
    EXPECT_EQ(result.get_matrix().get(1, 0), c.passes ? "r" : "");
    EXPECT_EQ(result.get_matrix().get(0, 1), "M");
  }
}

TEST(SelectionTest, EqualityComparesWholeCellsOfDataRowsOnly) {
  // The header cell equals the searched text as well, yet it must appear once, as the header, and
  // not again as a match.
  const Table table = make_table("p", 6, {{"a", "n"}, {"a ", "1"}, {"A", "2"}, {"a", "3"}});
  const Table result = table.select(0, "a");
  EXPECT_TRUE(same_table(make_table("p_select", 6, {{"a", "n"}, {"a", "3"}}), result));
}

TEST(SelectionTest, NamesStackAndShareSuffixesPerDirection) {
  const Table p = make_table("p", 3, {{"N"}, {"5"}});
  EXPECT_EQ(p.select(0, "5").select_bigger(0, 1).get_name(), "p_select_select_bigger");
  EXPECT_EQ(p.select_less(0, 1).get_name(), "p_select_less");
  EXPECT_EQ(p.select_less_equal(0, 1).get_name(), "p_select_less");
  EXPECT_EQ(p.select_bigger(0, 1).get_name(), "p_select_bigger");
  EXPECT_EQ(p.select_bigger_equal(0, 1).get_name(), "p_select_bigger");
}

TEST(SelectionTest, KeepsCapacityWhenSpareRowsPassAndWhenEveryRowIsUsed) {
  // The empty spare rows read as 0 and pass, but stay behind the kept rows.
  const Table spare = make_table("p", 6, {{"N"}, {"5"}, {"abc"}});
  EXPECT_TRUE(same_table(make_table("p_select_less", 6, {{"N"}, {"abc"}}), spare.select_less(0, 3)));
  const Table full = make_table("p", 4, {{"N"}, {"1"}, {"2"}, {"3"}});
  // All four rows are in use, so no empty cell marks the end of the data and the scan has to stop
  // at the capacity.
  EXPECT_TRUE(
      same_table(make_table("p_select_bigger", 4, {{"N"}, {"1"}, {"2"}, {"3"}}), full.select_bigger_equal(0, kMin)));
  EXPECT_TRUE(same_table(make_table("p_select", 4, {{"N"}}), full.select(0, "N")));
}

}  // namespace
