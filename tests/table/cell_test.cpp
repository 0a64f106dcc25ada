#include "table/cell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

TEST(Cell, HoldsShortAndLongTextsExactly) {
  const std::string texts[] = {"",
                               "a",
                               "seven!!",
                               "eight!!!",
                               "exactly15bytes!",
                               std::string(1000, 'x'),
                               std::string("nul\0inside", 10),
                               std::string("\0\0\0", 3),
                               "\xc3\xa9",
                               "1234567",
                               "12345678",
                               "00000000",
                               "00000001",
                               "9999999999999999",
                               "0000000000000000",
                               "9876543210",
                               "100000000000000",
                               "0000000012345678",
                               "1234567890123456",
                               "31415926535",
                               "12345678901234567",
                               "-12345678",
                               "1234567a",
                               "a1234567",
                               "1234 5678",
                               "+12345678"};
  for (const std::string& text : texts) {
    const Cell cell(text);
    EXPECT_EQ(cell.view(), text);
    EXPECT_EQ(cell.empty(), text.empty());
    // What printing writes for a text off the heap is the text.
    char out[Cell::kShortBytes];
    const size_t written = cell.write_short(out);
    if (!cell.long_text()) {
      EXPECT_EQ(std::string(out, written), text);
    }
  }
}

// A number's digits are written four at a time: every group of four, at
// each place of numbers of 8, 11 and 16 digits, reads back and prints as
// written.
TEST(Cell, WritesEveryGroupOfFourDigitsOfANumber) {
  for (int n = 0; n < 10000; ++n) {
    std::string group = std::to_string(n);
    group.insert(0, 4 - group.size(), '0');
    for (const std::string& text : {group + "9070", "0561" + group, "123" + group + "0000", "31415926" + group + "5358",
                                    group + "000000000007"}) {
      const Cell cell(text);
      char out[Cell::kShortBytes];
      ASSERT_FALSE(cell.long_text()) << text;
      ASSERT_EQ(std::string(out, cell.write_short(out)), text);
      ASSERT_EQ(cell.view(), text);
    }
  }
}

// An empty view that points nowhere (as a default string_view does) is the
// empty text.
TEST(Cell, AnEmptyViewThatPointsNowhereIsTheEmptyText) {
  const Cell cell{std::string_view()};
  EXPECT_TRUE(cell.empty());
  EXPECT_EQ(cell.view(), "");
  EXPECT_EQ(cell, Cell(""));
}

// A text takes a block only when it is neither short nor a run of digits of
// a number's length.
TEST(Cell, KeepsShortTextsAndNumbersOffTheHeap) {
  const std::pair<std::string, bool> cases[] = {
      {"", false},         {"seven!!", false},          {"eight!!!", true},           {"12345678", false},
      {"00000000", false}, {"9999999999999999", false}, {"12345678901234567", true},  {"-12345678", true},
      {"1234567a", true},  {"1234 5678", true},         {std::string(7, '\0'), false}};
  for (const auto& [text, on_heap] : cases) EXPECT_EQ(Cell(text).long_text(), on_heap) << text;
}

// Byte order, a prefix first, over every pair of forms.
TEST(Cell, ComparesAsItsTextsInByteOrder) {
  const std::string texts[] = {"",          "a",          std::string("a\0", 2),
                               "ab",        "b",          "\xff",
                               "1234567",   "12345678",   "12345679",
                               "123456789", "2",          "99999999",
                               "100000000", "00000000",   "0000000",
                               "eight!!!",  "eight!!!!!", "a text longer than fifteen bytes"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      const int order = compare(Cell(a), Cell(b));
      const int expected = std::string_view(a).compare(b);
      EXPECT_EQ(order < 0, expected < 0) << a << " / " << b;
      EXPECT_EQ(order == 0, expected == 0) << a << " / " << b;
    }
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
    // The target already holds a long text, so this move has to let go of one heap text while
    // taking over another.
    target = std::move(moved);
    EXPECT_EQ(target.view(), text);
  }
}

TEST(Cell, AssigningItsOwnTextOrAPartOfItIsSafe) {
  Cell cell("a text longer than fifteen bytes");
  // The view points into the cell's own heap text, so the bytes must be read before that text is
  // let go.
  cell = cell.view();
  EXPECT_EQ(cell.view(), "a text longer than fifteen bytes");
  // Four bytes from offset 2 are "text": the source is a piece of the long text being replaced,
  // and the result fits inline.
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

// Whatever the cell held before, a text or a copied cell leaves the same 8
// bytes as a cell built from the text: equal inline texts must have equal
// bytes, padding included.
TEST(Cell, AssigningATextLeavesTheBytesOfACellBuiltFromIt) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> texts = {std::string("\0a\0", 3), std::string(1000, 'x')};
  for (size_t n = 0; n <= 17; ++n) texts.push_back(letters.substr(n % 5, n));
  for (size_t n = 1; n <= 17; ++n) texts.push_back(std::string(n, '7'));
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
      if (built.long_text()) continue;  // a heap text's bytes hold its address
      EXPECT_EQ(std::memcmp(&cell, &built, sizeof cell), 0) << text << " over " << before;
      EXPECT_EQ(std::memcmp(&copied, &built, sizeof cell), 0) << text << " copied over " << before;
    }
  }
}

TEST(Cell, EqualTextsAreEqualCellsWithEqualHashes) {
  const std::string texts[] = {"",
                               "a",
                               "ab",
                               "abcdefg",
                               "abcdefgh",
                               "exactly15bytes!",
                               "sixteen bytes!!!",
                               "12345678",
                               "012345678",
                               "0012345678",
                               "1234567890123456",
                               std::string("a\0", 2),
                               std::string("\0", 1),
                               "a text longer than fifteen bytes",
                               "a text longer than fifteen bytez"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      // Reached by different roads: built, reassigned from a longer text, copied.
      const Cell built(a);
      Cell reassigned("a text longer than fifteen bytes, to be replaced");
      reassigned = std::string_view(b);
      const Cell copied = reassigned;
      EXPECT_EQ(built == reassigned, a == b) << a << " / " << b;
      EXPECT_EQ(built == copied, a == b) << a << " / " << b;
      if (a == b) {
        EXPECT_EQ(built.hash(), reassigned.hash()) << a;
        EXPECT_EQ(built.hash(), copied.hash()) << a;
      } else {
        EXPECT_NE(built.hash(), reassigned.hash()) << a << " / " << b;
      }
    }
  }
}

TEST(Cell, ALongTextOutlivesAnyOfTheCellsThatShareIt) {
  const std::string text = "a text longer than fifteen bytes";
  auto first = std::make_unique<Cell>(text);
  std::vector<Cell> copies(5, *first);
  Cell assigned("another long text, long enough");
  assigned = copies[2];
  first.reset();
  copies.erase(copies.begin(), copies.begin() + 3);
  for (const Cell& copy : copies) EXPECT_EQ(copy.view(), text);
  EXPECT_EQ(assigned.view(), text);
  copies.clear();
  EXPECT_EQ(assigned.view(), text);
  // By now no other cell here holds the text, so self-assignment must not give up that last hold
  // before taking a new one.
  const Cell& self = assigned;
  assigned = self;
  EXPECT_EQ(assigned.view(), text);
}
