/*
 * Pins down how the scanning helpers cut up comma-separated text and read numbers from it. The two
 * readers take a position by reference and leave it on the delimiter or at the end of the text, so
 * the caller has to step past a comma before the next read. The table tests print the input text
 * when a case fails.
 */
#include "text/scanning.h"

#include <gtest/gtest.h>

#include <climits>

TEST(ReadTerm, CutsAtCommaAndParenthesisAndLeavesThePositionOnTheDelimiter) {
  size_t pos = 0;
  EXPECT_EQ(read_term("1,2,3", pos), "1");
  EXPECT_EQ(pos, 1u);
  ++pos;
  EXPECT_EQ(read_term("1,2,3", pos), "2");
  pos = 4;
  EXPECT_EQ(read_term("1,2,3", pos), "3");
  EXPECT_EQ(pos, 5u);
  pos = 0;
  EXPECT_EQ(read_term("a)b,c", pos), "a");
  // Index 2 is the end of this two-character text, so the term is empty and the position stays
  // put.
  pos = 2;
  EXPECT_EQ(read_term("a,", pos), "");
  EXPECT_EQ(pos, 2u);
  pos = 0;
  EXPECT_EQ(read_term("(x y,'z'", pos), "(x y");
}

TEST(ReadBodyPart, SplitsOnlyAtCommasOutsideParentheses) {
  size_t pos = 0;
  EXPECT_EQ(read_body_part("p(X,Y),q(Y)", pos), "p(X,Y)");
  EXPECT_EQ(pos, 6u);
  pos = 7;
  EXPECT_EQ(read_body_part("p(X,Y),q(Y)", pos), "q(Y)");
  EXPECT_EQ(pos, 11u);
  pos = 5;
  EXPECT_EQ(read_body_part("p(X), q(Y)", pos), " q(Y)");
  // The parenthesis flag does not count depth.
  pos = 0;
  // The ')' at index 5 already clears the flag, so the comma at index 6 splits although one '(' is
  // still open.
  EXPECT_EQ(read_body_part("a(b(c),d)", pos), "a(b(c)");
  EXPECT_EQ(pos, 6u);
  pos = 0;
  EXPECT_EQ(read_body_part("X<5", pos), "X<5");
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
