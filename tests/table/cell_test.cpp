#include "table/cell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

TEST(Cell, HoldsShortAndLongTextsExactly) {
  const std::string texts[] = {"", "a", "exactly15bytes!", "sixteen bytes!!!", std::string(1000, 'x'),
                               std::string("nul\0inside", 10), "\xc3\xa9"};
  for (const std::string& text : texts) {
    const Cell cell(text);
    EXPECT_EQ(cell.view(), text);
    EXPECT_EQ(cell.empty(), text.empty());
  }
}

TEST(Cell, CopiesAreIndependentAndMovesLeaveAnEmptyCell) {
  for (const std::string text : {"short", "a text longer than fifteen bytes"}) {
    Cell original(text);
    Cell copy = original;
    copy = "changed";
    EXPECT_EQ(original.view(), text);
    Cell moved = std::move(original);
    EXPECT_EQ(moved.view(), text);
    EXPECT_TRUE(original.empty());  // NOLINT: a moved-from cell is empty by contract
    Cell target("a long text that owns a heap buffer");
    target = std::move(moved);
    EXPECT_EQ(target.view(), text);
  }
}

TEST(Cell, AssigningItsOwnTextOrAPartOfItIsSafe) {
  Cell cell("a text longer than fifteen bytes");
  cell = cell.view();
  EXPECT_EQ(cell.view(), "a text longer than fifteen bytes");
  cell = cell.view().substr(2, 4);
  EXPECT_EQ(cell.view(), "text");
  const Cell& same = cell;
  cell = same;
  EXPECT_EQ(cell.view(), "text");
}

TEST(Cell, SurvivesVectorGrowth) {
  std::vector<Cell> cells;
  for (int i = 0; i < 1000; ++i) cells.emplace_back(std::string(static_cast<size_t>(i % 40), 'a' + i % 26));
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(cells[i].view(), std::string(static_cast<size_t>(i % 40), 'a' + i % 26));
}

// Whatever the cell held before, a text or a copied cell leaves the same 16
// bytes as a cell built from the text: equal inline texts must have equal
// bytes, padding included.
TEST(Cell, AssigningATextLeavesTheBytesOfACellBuiltFromIt) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> texts = {std::string("\0a\0", 3), std::string(1000, 'x')};
  for (size_t n = 0; n <= 17; ++n) texts.push_back(letters.substr(n % 5, n));
  const std::string previous[] = {"", "zzzzzzzzzzzzzzz", "a text longer than fifteen bytes"};
  for (const std::string& text : texts) {
    const Cell built(text);
    for (const std::string& before : previous) {
      Cell cell(before);
      cell = "q";
      cell = before;  // reaches `before` by assignment as well as by construction
      cell = std::string_view(text);
      Cell copied(before);
      copied = built;
      EXPECT_EQ(cell.view(), text) << before;
      EXPECT_EQ(copied.view(), text) << before;
      if (text.size() > 15) continue;  // a heap text's bytes hold its address
      EXPECT_EQ(std::memcmp(&cell, &built, sizeof cell), 0) << text << " over " << before;
      EXPECT_EQ(std::memcmp(&copied, &built, sizeof cell), 0) << text << " copied over " << before;
    }
  }
}
