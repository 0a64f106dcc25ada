/*
 * Checks that bounded_edit_distance gives the exact distance up to a bound and bound + 1 for
 * anything farther, in either argument order and for very long names.
 */
#include "text/edit_distance.h"

#include <gtest/gtest.h>

#include <string>

TEST(EditDistance, CountsInsertionsDeletionsAndSubstitutionsUpToTheBound) {
  struct Case {
    const char* a;
    const char* b;
    int distance;  // with bound 2; 3 means beyond it
  };
  const Case cases[] = {
      {"q", "q", 0},
      {"qq", "q", 1},
      {" q", "q", 1},
      {"q", "", 1},
      {"", "", 0},
      {"par", "pra", 2},
      {"parent", "parnet", 2},
      {"person", "persons", 1},
      {"abc", "xyz", 3},
      {"a", "abcd", 3},
      {"kitten", "sitting", 3},
      {"prereq", "prerequ", 1},
      {"course", "corse", 1},
      {"abcdef", "abcxef", 1},
      {"abcdef", "bcdefa", 2},
  };
  for (const Case& c : cases) {
    // Both orders are tried because the distance is symmetric, whichever of the two names is the
    // longer.
    EXPECT_EQ(bounded_edit_distance(c.a, c.b, 2), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(bounded_edit_distance(c.b, c.a, 2), c.distance) << c.b << " / " << c.a;
  }
}

TEST(EditDistance, OtherBounds) {
  EXPECT_EQ(bounded_edit_distance("kitten", "sitting", 3), 3);
  EXPECT_EQ(bounded_edit_distance("kitten", "sitting", kMaxEditBound), 3);
  EXPECT_EQ(bounded_edit_distance("abcdefgh", "hgfedcba", kMaxEditBound), kMaxEditBound + 1);
  // With bound 0 the result only tells equal from different: one substitution is already beyond it
  // and gives 0 + 1.
  EXPECT_EQ(bounded_edit_distance("abc", "abd", 0), 1);
  EXPECT_EQ(bounded_edit_distance("abc", "abc", 0), 0);
}

TEST(EditDistance, LongNamesCostABandNotASquare) {
  // Two names of a million bytes that differ in one byte at each end: a full
  // table would be 10^12 cells.
  std::string a(1000000, 'x'), b = a;
  b.front() = 'y';
  b.back() = 'z';
  EXPECT_EQ(bounded_edit_distance(a, b, 2), 2);
  // A third differing byte in the middle takes the distance past the bound, so the result is 2 +
  // 1.
  b[500000] = 'w';
  EXPECT_EQ(bounded_edit_distance(a, b, 2), 3);
}
