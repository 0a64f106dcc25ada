#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "table/literal_ops.h"
#include "table/random_tables.h"
#include "table/table.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(SortingTest, MatchesTheMarkerAlgorithmOnRandomTables) {
  RandomTables random(17);
  for (int round = 0; round < 4000; ++round) {
    const Table table = random.table("p", 1 + random.below(3));
    SCOPED_TRACE(describe(table));
    // Both sorts work in place, so each gets a copy of its own and the operand in the trace stays
    // as drawn.
    Table expected = table;
    literal::sort_rows(expected);
    Table sorted = table;
    sorted.sort_rows();
    ASSERT_TRUE(same_table(expected, sorted));
  }
}

TEST(SortingTest, OrdersColumnZeroAsBytesAndKeepsEqualKeysInOrder) {
  struct Case {
    const char* what;
    Rows rows;
    Rows expected;
  };
  // Keys compare as unsigned bytes, so "10" comes before "9" and "\xe9" after "z" even where char
  // is signed. The strings built with a length of 3 keep their final NUL, which a plain literal
  // would lose, and must sort after "ab".
  const Case cases[] = {
      {"numbers as text", {{"K"}, {"9"}, {"10"}, {"100"}}, {{"K"}, {"10"}, {"100"}, {"9"}}},
      {"upper case first", {{"K"}, {"a"}, {"B"}}, {{"K"}, {"B"}, {"a"}}},
      {"a byte above 127 after ASCII", {{"K"}, {"\xe9"}, {"z"}, {"A"}}, {{"K"}, {"A"}, {"z"}, {"\xe9"}}},
      {"equal keys keep their order, other columns ignored",
       {{"K", "V"}, {"b", "1"}, {"a", "4"}, {"b", "0"}, {"a", "2"}},
       {{"K", "V"}, {"a", "4"}, {"a", "2"}, {"b", "1"}, {"b", "0"}}},
      {"the old marker text sorts like any other",
       {{"K", "V"}, {"b", "1"}, {"#@#", "2"}, {"a", "3"}, {"#@#", "4"}},
       {{"K", "V"}, {"#@#", "2"}, {"#@#", "4"}, {"a", "3"}, {"b", "1"}}},
      {"rows behind an empty column-0 cell are dropped", {{"K"}, {"b"}, {"a"}, {""}, {"0"}}, {{"K"}, {"a"}, {"b"}}},
      {"texts alike in their first eight bytes, or but for NUL bytes at the end",
       {{"K", "V"},
        {"abcdefgh2", "1"},
        {std::string("ab\0", 3), "2"},
        {"abcdefgh", "3"},
        {"ab", "4"},
        {"abcdefgh1", "5"},
        {std::string("ab\0", 3), "6"}},
       {{"K", "V"},
        {"ab", "4"},
        {std::string("ab\0", 3), "2"},
        {std::string("ab\0", 3), "6"},
        {"abcdefgh", "3"},
        {"abcdefgh1", "5"},
        {"abcdefgh2", "1"}}},
      {"no data rows", {{"K"}}, {{"K"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table table = make_table("t", 7, c.rows);
    table.sort_rows();
    EXPECT_TRUE(same_table(make_table("t", 7, c.expected), table));
  }
}

TEST(SortingTest, KeepsEqualKeysInOrderInLargeTables) {
  // Large enough that an unstable sort would move equal keys.
  Rows rows = {{"K", "V"}};
  Rows expected = {{"K", "V"}};
  // Every third row gets "a", which makes 67 rows of "a" mixed with 133 of "b", each numbered in
  // the second column.
  for (int i = 0; i < 200; ++i) rows.push_back({i % 3 ? "b" : "a", std::to_string(i)});
  // One pass per key collects rows in their original order, which is what a stable sort gives. The
  // header's "K" matches neither key, so it is not added twice.
  for (const char* key : {"a", "b"}) {
    for (const auto& row : rows) {
      if (row[0] == key) expected.push_back(row);
    }
  }
  Table table = make_table("t", 300, rows);
  table.sort_rows();
  EXPECT_TRUE(same_table(make_table("t", 300, expected), table));
}

TEST(SortingTest, SortsATableWhoseEveryRowIsUsed) {
  // Header and data fill the capacity of four, so there is no empty row after the data to stop at.
  Table table = make_table("t", 4, {{"K"}, {"c"}, {"b"}, {"a"}});
  table.sort_rows();
  EXPECT_TRUE(same_table(make_table("t", 4, {{"K"}, {"a"}, {"b"}, {"c"}}), table));
}

TEST(SortingTest, OrdersByTheWholeRowAndKeepsRepeatedRows) {
  struct Case {
    const char* what;
    Rows rows;
    Rows expected;
  };
  const Case cases[] = {
      {"cell by cell from the first",
       {{"X", "Y"}, {"b", "1"}, {"a", "2"}, {"b", "0"}, {"a", "10"}},
       {{"X", "Y"}, {"a", "10"}, {"a", "2"}, {"b", "0"}, {"b", "1"}}},
      {"a prefix first, bytes as unsigned",
       {{"X", "Y"}, {"ab", "\xe9"}, {"a", "z"}, {"ab", "Z"}, {"ab", ""}},
       {{"X", "Y"}, {"a", "z"}, {"ab", ""}, {"ab", "Z"}, {"ab", "\xe9"}}},
      {"repeated rows kept side by side, apart or together",
       {{"X", "Y"}, {"b", "1"}, {"a", "2"}, {"b", "1"}, {"a", "1"}, {"a", "2"}},
       {{"X", "Y"}, {"a", "1"}, {"a", "2"}, {"a", "2"}, {"b", "1"}, {"b", "1"}}},
      {"one column, repeats kept", {{"X"}, {"b"}, {"a"}, {"b"}, {"a"}}, {{"X"}, {"a"}, {"a"}, {"b"}, {"b"}}},
      {"rows behind an empty column-0 cell are dropped",
       {{"X", "Y"}, {"b", "1"}, {"", "0"}, {"a", "1"}},
       {{"X", "Y"}, {"b", "1"}}},
      {"no data rows", {{"X"}}, {{"X"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table table = make_table("t", 7, c.rows);
    table.sort_rows_by_whole_row();
    EXPECT_TRUE(same_table(make_table("t", 7, c.expected), table));
  }
}

// Column-0 texts of the shapes real keys have: a prefix that every row of
// a table shares (none, short, or past several eight-byte chunks), then a
// tail from a few bytes; NUL and high bytes included, many texts repeated,
// and some ending inside the prefix.
std::string shaped_key(std::mt19937& rng, const std::string& prefix) {
  // The explicit length keeps the NUL in the set; without it the string would end after "ab".
  const std::string bytes = std::string("ab\0\xff", 4);
  const auto below = [&rng](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  // About one text in twenty is cut to a random length from 0 up to the full prefix.
  std::string text = below(20) == 0 ? prefix.substr(0, below(prefix.size() + 1)) : prefix;
  // A text that was cut gets no tail, so it ends inside the prefix. Others get 0 to 3 bytes or 0
  // to 19 with equal chance, and the short range produces many equal keys.
  const size_t tail = text.size() < prefix.size() ? 0 : below(below(2) ? 4 : 20);
  for (size_t k = 0; k < tail; ++k) text += bytes[below(bytes.size())];
  // An empty column-0 cell would end the data rows.
  return text.empty() ? "a" : text;
}

TEST(SortingTest, MatchesAStableSortOfTheWholeTextsOnSharedPrefixes) {
  std::mt19937 rng(5);
  for (const size_t prefix_size : {0, 3, 8, 13, 16, 17, 40}) {
    // The largest tables are sorted in halves that are then merged.
    for (const int32_t rows : {1, 2, 31, 32, 33, 500, 3000, 150001}) {
      SCOPED_TRACE("prefix " + std::to_string(prefix_size) + ", rows " + std::to_string(rows));
      const std::string prefix = std::string(prefix_size, 'p');
      Rows table_rows = {{"K", "V"}};
      for (int32_t i = 0; i < rows; ++i) table_rows.push_back({shaped_key(rng, prefix), std::to_string(i)});
      std::vector<size_t> order(static_cast<size_t>(rows));
      std::iota(order.begin(), order.end(), 1);
      std::stable_sort(order.begin(), order.end(),
                       [&table_rows](size_t a, size_t b) { return table_rows[a][0] < table_rows[b][0]; });
      Rows expected = {{"K", "V"}};
      for (size_t row : order) expected.push_back(table_rows[row]);
      Table table = make_table("t", rows + 3, table_rows);
      table.sort_rows();
      ASSERT_TRUE(same_table(make_table("t", rows + 3, expected), table));
    }
  }
}

TEST(SortingTest, OrdersWholeRowsLikeASortOfTheirTexts) {
  // Column 1 shares a prefix longer than the eight bytes compared first, so
  // rows with one column-0 text are often told apart by their later bytes.
  std::mt19937 rng(9);
  for (const int32_t rows : {2, 40, 700, 150001}) {
    SCOPED_TRACE("rows " + std::to_string(rows));
    Rows table_rows = {{"K", "V", "W"}};
    for (int32_t i = 0; i < rows; ++i) {
      table_rows.push_back({shaped_key(rng, "k"), shaped_key(rng, "vvvvvvvvv"), shaped_key(rng, "")});
    }
    Rows expected = table_rows;
    std::sort(expected.begin() + 1, expected.end());
    Table table = make_table("t", rows + 2, table_rows);
    table.sort_rows_by_whole_row();
    ASSERT_TRUE(same_table(make_table("t", rows + 2, expected), table));
  }
}

}  // namespace
