/*
 * Compares the index with std::string::find on random texts, then tries a long run of one byte and
 * the empty text.
 */
#include "text/substring_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(SubstringIndex, FindsWhatFindFinds) {
  // The fixed seed gives the same cases on each run.
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // Three symbols keep repeats and near matches frequent, and \xff is negative where char is
    // signed.
    for (int k = static_cast<int>(random() % 40); k > 0; --k) text += "ab\xff"[random() % 3];
    const SubstringIndex index(text);
    for (int query = 0; query < 30; ++query) {
      std::string part;
      for (int k = static_cast<int>(random() % 6); k > 0; --k) part += "ab\xff"[random() % 3];
      ASSERT_EQ(index.contains(part), text.find(part) != std::string::npos) << text << " / " << part;
    }
  }
}

TEST(SubstringIndex, RunsOfOneByteAndTheEmptyText) {
  const std::string run(1000, 'c');
  const SubstringIndex index(run);
  EXPECT_TRUE(index.contains(std::string(1000, 'c')));
  EXPECT_FALSE(index.contains(std::string(1001, 'c')));
  // The first 999 bytes match, so only the last one can rule this out.
  EXPECT_FALSE(index.contains(std::string(999, 'c') + "d"));
  EXPECT_TRUE(index.contains(""));
  const SubstringIndex empty("");
  EXPECT_TRUE(empty.contains(""));
  EXPECT_FALSE(empty.contains("c"));
}

}  // namespace
