#include "text/nearest_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The nearest of `names` to `wanted` when every name that keeps a byte is
// offered.
std::string nearest_of(const std::string& wanted, const std::vector<std::string>& names) {
  NearestName search(wanted);
  for (const std::string& name : names) {
    const int distance = search.distance_to(name);
    if (keeps_a_byte(distance, wanted.size(), name.size())) search.offer(name, distance);
  }
  return search.nearest();
}

}  // namespace

TEST(NearestName, KeepsTheFirstOfTheLeastDistanceWithinTwoEdits) {
  struct Case {
    const char* wanted;
    std::vector<std::string> names;
    const char* nearest;
  };
  const Case cases[] = {
      {"parnet", {"person", "parent", "parents"}, "parent"},  // 2 edits beat 3
      {"abc", {"abx", "axc", "abcd"}, "abx"},                 // a tie keeps the first
      {"abc", {"abcde", "abcd"}, "abcd"},                     // a nearer later one wins
      {"abc", {"xyz", "abcdef"}, ""},                         // nothing within two edits
      {"ab", {"xy", "x"}, ""},                                // rewritten whole: no hint
      {"a", {"ab"}, "ab"},                                    // one edit keeps the "a"
      {"", {"a", "b"}, ""},
      {"q", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_of(c.wanted, c.names), c.nearest) << c.wanted;
}

TEST(NearestName, OffersBeyondTheBoundOrNoNearerAreLeftOut) {
  NearestName search("table");
  search.offer("far", kHintEdits + 1);
  EXPECT_EQ(search.nearest(), "");
  search.offer("tabel", 2);
  search.offer("tables", 2);
  EXPECT_EQ(search.nearest(), "tabel");
  search.offer("tablE", 1);
  EXPECT_EQ(search.nearest(), "tablE");
  EXPECT_EQ(search.distance_to("tabular"), kHintEdits + 1);
  EXPECT_EQ(NearestName("table", 3).distance_to("tabular"), 3);
}

TEST(NearestName, ALengthMoreThanTheBoundAwayIsOutOfReach) {
  const NearestName search("abcd");
  EXPECT_FALSE(search.out_of_reach("ab"));
  EXPECT_FALSE(search.out_of_reach("abcdef"));
  EXPECT_TRUE(search.out_of_reach("a"));
  EXPECT_TRUE(search.out_of_reach("abcdefg"));
  EXPECT_TRUE(NearestName("").out_of_reach("abc"));
}
