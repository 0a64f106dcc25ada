#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::string write_temp(const std::string& name, const std::string& bytes) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

std::vector<std::string> read_all(LineReader& reader, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(reader.next());
  return lines;
}

}  // namespace

TEST(LineReader, YieldsEmptyLinesAfterTheEndAndCountsLines) {
  LineReader reader;
  ASSERT_TRUE(reader.open(write_temp("lr_basic.txt", "a\n\nb")));
  EXPECT_EQ(read_all(reader, 5), (std::vector<std::string>{"a", "", "b", "", ""}));
  EXPECT_TRUE(reader.at_end());
  EXPECT_FALSE(reader.read_failed());
  EXPECT_EQ(reader.line_number(), 3);
}

TEST(LineReader, CrlfReadsLikeLf) {
  LineReader crlf, lf;
  ASSERT_TRUE(crlf.open(write_temp("lr_crlf.txt", "p(a)\r\n\r\nx\r\n")));
  ASSERT_TRUE(lf.open(write_temp("lr_lf.txt", "p(a)\n\nx\n")));
  EXPECT_EQ(read_all(crlf, 4), read_all(lf, 4));
}

TEST(LineReader, ALastLineWithoutBreakIsWholeAndEndsTheFile) {
  LineReader reader;
  ASSERT_TRUE(reader.open(write_temp("lr_last.txt", "a\nlast")));
  EXPECT_EQ(reader.next(), "a");
  EXPECT_FALSE(reader.at_end());
  EXPECT_EQ(reader.next(), "last");
  EXPECT_TRUE(reader.at_end());
}

TEST(LineReader, MissingFilesAndDirectoriesDoNotOpen) {
  LineReader reader;
  EXPECT_FALSE(reader.open("/nonexistent/datalog/input.txt"));
  EXPECT_EQ(reader.error(), "No such file or directory");
  EXPECT_EQ(reader.next(), "");
  EXPECT_FALSE(reader.open(std::filesystem::temp_directory_path().string()));
  EXPECT_EQ(reader.error(), "Is a directory");
  EXPECT_EQ(reader.next(), "");
}
