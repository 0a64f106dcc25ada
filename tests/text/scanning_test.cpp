#include "text/scanning.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// One cut of a scanner: the text, where the cut starts, what it yields and
// where it leaves the position (on the delimiter, or at the end).
struct Cut {
  const char* text;
  size_t from;
  const char* piece;
  size_t after;
};

template <typename Scanner>
void expect_cuts(const std::vector<Cut>& cuts, Scanner scan) {
  for (const Cut& cut : cuts) {
    size_t pos = cut.from;
    EXPECT_EQ(scan(cut.text, pos), cut.piece) << cut.text << " from " << cut.from;
    EXPECT_EQ(pos, cut.after) << cut.text << " from " << cut.from;
  }
}

}  // namespace

TEST(ReadTerm, CutsAtCommaAndParenthesisAndLeavesThePositionOnTheDelimiter) {
  expect_cuts(
      {
          {"1,2,3", 0, "1", 1},
          {"1,2,3", 2, "2", 3},
          {"1,2,3", 4, "3", 5},
          {"a)b,c", 0, "a", 1},
          {"a,", 2, "", 2},
          {"(x y,'z'", 0, "(x y", 4},
      },
      [](std::string_view text, size_t& pos) { return read_term(text, pos); });
}

TEST(ReadBodyPart, SplitsOnlyAtCommasOutsideParentheses) {
  expect_cuts(
      {
          {"p(X,Y),q(Y)", 0, "p(X,Y)", 6},
          {"p(X,Y),q(Y)", 7, "q(Y)", 11},
          {"p(X), q(Y)", 5, " q(Y)", 10},
          // The parenthesis flag does not count depth.
          {"a(b(c),d)", 0, "a(b(c)", 6},
          {"X<5", 0, "X<5", 3},
      },
      [](std::string_view text, size_t& pos) { return read_body_part(text, pos); });
}

TEST(Contains, SearchesTheWholeText) {
  EXPECT_TRUE(contains("p(X,Y)", "X"));
  EXPECT_TRUE(contains("p(X,Y)", "p"));
  EXPECT_FALSE(contains("p(X,Y)", "Z"));
  EXPECT_TRUE(contains("p(X,Y)", ""));
}

TEST(IsConstant, QuotesAndNonzeroLeadingIntegers) {
  // A leading quote is enough, but a trailing one is not. "007" reads as 7 and passes, while "0"
  // and "+0" read as zero and fail.
  const std::pair<const char*, bool> cases[] = {
      {"'abc'", true}, {"5", true},   {"12abc", true}, {"-3", true}, {"0", false},          {"X", false},
      {"", false},     {"007", true}, {"+0", false},   {" 7", true}, {"99999999999", true}, {"-99999999999", true},
      {"a'", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_constant(text), expected) << text;
}

TEST(ReadInteger, ReadsLikeAtoiAndSaturates) {
  const std::pair<const char*, int32_t> cases[] = {
      {"12abc", 12},
      {"abc", 0},
      {"-3", -3},
      {" \t7", 7},
      {"+8", 8},
      {"", 0},
      {"- 5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"99999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
      {"--1", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read_integer(text), expected) << text;
}
