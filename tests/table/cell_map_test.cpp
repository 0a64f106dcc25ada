/*
 * Checks how a CellMap turns a row, counted from 1, and a column, counted from 0, into a store
 * index, before and after rows and columns are picked. Each pick returns a new map that refers to
 * the map it was made from, not to the store.
 */
#include "table/cell_map.h"

#include <gtest/gtest.h>

namespace {

TEST(CellMapTest, TheIdentityReadsDataRowsFromStoreRowZeroOn) {
  const CellMap map(3);
  EXPECT_EQ(map.index(1, 0), 0u);
  EXPECT_EQ(map.index(1, 2), 2u);
  // Three rows of 3 cells come before row 4, so its column 1 is 3 * 3 + 1 = 10.
  EXPECT_EQ(map.index(4, 1), 10u);
  EXPECT_TRUE(map.is_identity(3));
  EXPECT_FALSE(map.is_identity(2));
  EXPECT_FALSE(map.lists_rows());
}

TEST(CellMapTest, PickedRowsAndColumnsComposeWithEarlierPicks) {
  const CellMap rows = CellMap(3).with_rows({4, 1, 4});
  EXPECT_TRUE(rows.lists_rows());
  EXPECT_FALSE(rows.is_identity(3));
  EXPECT_EQ(rows.index(1, 2), 11u);
  EXPECT_EQ(rows.index(2, 0), 0u);
  EXPECT_EQ(rows.index(3, 1), 10u);
  const CellMap twice = rows.with_rows({2, 1});
  EXPECT_EQ(twice.index(1, 1), 1u);
  // Row 2 of this pick is row 1 of the earlier one, which is row 4 of the store: 9 + 1 = 10.
  EXPECT_EQ(twice.index(2, 1), 10u);
  const CellMap columns = twice.with_columns({2, 2, 0});
  EXPECT_TRUE(columns.lists_rows());
  EXPECT_EQ(columns.index(1, 0), 2u);
  EXPECT_EQ(columns.index(1, 1), 2u);
  EXPECT_EQ(columns.index(2, 2), 9u);
  const CellMap again = columns.with_columns({2});
  EXPECT_EQ(again.index(2, 0), 9u);
  EXPECT_EQ(again.with_rows({2, 1}).index(1, 0), 9u);
  EXPECT_EQ(again.with_rows({2, 1}).index(2, 0), 0u);
}

TEST(CellMapTest, EveryColumnInOrderIsTheIdentityAgain) {
  const CellMap map(3);
  EXPECT_TRUE(map.with_columns({0, 1, 2}).is_identity(3));
  // The store rows are still 3 wide: row 2 starts at 3, not at 2.
  EXPECT_FALSE(map.with_columns({0, 1}).is_identity(2));
  EXPECT_FALSE(map.with_columns({0, 1}).is_identity(3));
  EXPECT_FALSE(map.with_columns({1, 0, 2}).is_identity(3));
  const CellMap back = map.with_columns({2, 1, 0}).with_columns({2, 1, 0});
  EXPECT_TRUE(back.is_identity(3));
  EXPECT_EQ(back.index(2, 1), 4u);
  // Listed rows rule out the identity even when they run in order.
  EXPECT_FALSE(map.with_rows({1, 2}).with_columns({0, 1, 2}).is_identity(3));
}

}  // namespace
