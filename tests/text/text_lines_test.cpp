#include "text/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Each line reads back as it was appended, by index and by iteration, before
// and after the unused room is given back and after the lines are moved: a
// view taken then still reads its line.
TEST(TextLines, LinesReadBackWholeAcrossShrinkingAndMoves) {
  const std::vector<std::string> given{"p(X)<-q(X)", "", "x", std::string(100000, 'a'), "r(X)<-q(X)\r", "", "end"};
  TextLines lines;
  for (const std::string& line : given) lines.push_back(line);
  ASSERT_EQ(lines.size(), given.size());
  for (size_t k = 0; k < given.size(); ++k) EXPECT_EQ(lines[k], given[k]) << k;
  lines.shrink_to_fit();
  const std::string_view last = lines[given.size() - 1];
  const TextLines moved = std::move(lines);
  EXPECT_EQ(last, "end");
  EXPECT_EQ(last.data(), moved[given.size() - 1].data());
  std::vector<std::string> read;
  for (const std::string_view line : moved) read.emplace_back(line);
  EXPECT_EQ(read, given);
}

TEST(TextLines, NoLinesReadAsNone) {
  const TextLines none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.begin(), none.end());
}
