/*
 * Checks that LineReader cuts a file into lines, numbers them and reports its end, whichever read
 * method is used. The expected lines come either from literals or from expected_lines, a plain
 * model working on the whole text at once, which expect_reads_as_expected compares with the reader
 * line by line. Reading past the end is part of the contract: it gives empty lines and leaves the
 * line number alone.
 */
#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_file.h"

namespace {

std::string write_temp(const std::string& name, const std::string& bytes) {
  const auto path = std::filesystem::temp_directory_path() / name;
  // The unnamed stream is destroyed at the end of this statement, so the bytes are in the file
  // before a reader opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

// `count` may exceed the number of lines; the surplus entries are the empty lines that the reader
// gives after the end.
std::vector<std::string> read_all(LineReader& reader, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(reader.next());
  return lines;
}

// The lines of `bytes` worked out directly: cut at every line break, the
// last line counted even without one, one carriage return off each line.
std::vector<std::string> expected_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    // When no break is left, find gives npos and min turns it into the end of the text.
    const size_t stop = std::min(bytes.find('\n', start), bytes.size());
    std::string line = bytes.substr(start, stop - start);
    // Only one carriage return goes: "ab\r\r" becomes "ab\r". The last line loses one too, even
    // without a break after it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // After a final break `start` equals the size and the loop stops, so "a\n" is one line and not
    // a line plus an empty one.
    start = stop + 1;
  }
  return lines;
}

// Reads the whole file through next_view and checks every line, its number,
// the end state after it, and the empty lines after the end.
void expect_reads_as_expected(const std::string& bytes) {
  TempFile file("lr_model.txt", bytes);
  LineReader reader;
  ASSERT_TRUE(reader.open(file.name()));
  const std::vector<std::string> lines = expected_lines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(reader.next_view(), lines[i]) << "line " << i + 1;
    ASSERT_EQ(reader.line_number(), static_cast<int>(i + 1));
    // The end is known at once only if the last line has no break. After a final break it takes
    // one more read to notice it. For an empty file this loop does not run, so bytes.back() is not
    // reached.
    ASSERT_EQ(reader.at_end(), i + 1 == lines.size() && bytes.back() != '\n') << "line " << i + 1;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.next_view(), "");
  EXPECT_TRUE(reader.at_end());
  EXPECT_FALSE(reader.read_failed());
  EXPECT_EQ(reader.line_number(), static_cast<int>(lines.size()));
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
  EXPECT_TRUE(reader.at_end());
  EXPECT_FALSE(reader.read_failed());
  EXPECT_EQ(reader.line_number(), 0);
}

TEST(LineReader, KeepsEverythingButTheBreakAndOneCarriageReturn) {
  // The explicit length keeps the zero bytes in the string. The 14 takes in the literal's
  // terminating zero as well, so that case ends with a line of one zero byte and no break.
  const std::string cases[] = {
      "", "\n", "\r\n\r", "ab\r\r\n\r\r", "a\rb\r\n", std::string("nul\0inside\n\0\n", 14), "no break at the end\r",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    expect_reads_as_expected(bytes);
  }
}

TEST(LineReader, LinesAcrossAndBeyondTheReadChunkAreWhole) {
  // Line lengths around the 1 MB chunk and its multiples, so that breaks and
  // carriage returns fall on, just before and just after chunk ends, plus
  // lines several chunks long.
  constexpr size_t mb = size_t{1} << 20;
  // The first line and its break fill mb - 1 bytes, so the break of the empty second line is the
  // last byte of the first megabyte.
  const size_t lengths[] = {mb - 2, 0, 1, mb - 1, mb, mb + 1, 3 * mb + 7, 5, 2 * mb - 3};
  std::string bytes;
  char fill = 'a';
  for (size_t length : lengths) {
    bytes.append(length, fill++);
    // Odd lengths end in "\r\n" and even ones in "\n", which mixes both kinds of break in one
    // file.
    bytes += length % 2 ? "\r\n" : "\n";
  }
  bytes.append(mb + 3, 'z');  // a last line without a break, longer than a chunk
  expect_reads_as_expected(bytes);
  expect_reads_as_expected(bytes + "\n");
}

TEST(LineReader, EveryFormOfReadAgreesAndReopeningStartsOver) {
  const std::string bytes = "first\r\nsecond\n\nlast";
  TempFile file("lr_forms.txt", bytes);
  LineReader reader;
  // The second pass opens the file again without closing it, so open itself has to reset the
  // position and the line number.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(reader.open(file.name()));
    std::string into = "old text";
    reader.next_into(into);
    EXPECT_EQ(into, "first");
    EXPECT_EQ(reader.next(), "second");
    EXPECT_EQ(reader.next_view(), "");
    EXPECT_EQ(reader.next(), "last");
    EXPECT_EQ(reader.line_number(), 4);
    reader.next_into(into);
    EXPECT_EQ(into, "");
  }
  // Closed in the middle of the file, the reader keeps none of its lines.
  ASSERT_TRUE(reader.open(file.name()));
  EXPECT_EQ(reader.next(), "first");
  reader.close();
  // Closing does not count as reaching the end; the next read, which finds nothing, sets that
  // state.
  EXPECT_FALSE(reader.at_end());
  EXPECT_EQ(reader.line_number(), 0);
  EXPECT_EQ(reader.next(), "");
  EXPECT_TRUE(reader.at_end());
}

TEST(LineReader, AByteOrderMarkIsSkippedOnlyAtTheVeryStart) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string mark = "\xEF\xBB\xBF";
  // A second mark, a mark on a later line and the first two bytes of a mark all stay in the text.
  // The literal is split before "a" because a hex escape would otherwise take that letter as
  // another digit.
  const Case cases[] = {
      {mark + "p(X)<-q(X)\n\nq(a)\n", {"p(X)<-q(X)", "", "q(a)"}},
      {mark + "\nt(a)\n", {"", "t(a)"}},
      {mark, {""}},
      {"x\n" + mark + "y\n", {"x", mark + "y"}},
      {mark + mark + "z\n", {mark + "z"}},
      {"\xEF\xBB"
       "a\n",
       {"\xEF\xBB"
        "a"}},
  };
  for (const Case& c : cases) {
    TempFile file("lr_mark.txt", c.bytes);
    LineReader reader;
    ASSERT_TRUE(reader.open(file.name()));
    EXPECT_EQ(read_all(reader, static_cast<int>(c.lines.size())), c.lines) << c.bytes;
    EXPECT_TRUE(reader.next().empty());
    EXPECT_TRUE(reader.at_end());
  }
}

TEST(LineReader, KnowsWhichFileItReads) {
  TempFile file("lr_identity.txt", "a\n");
  LineReader reader;
  EXPECT_FALSE(reader.identity());
  ASSERT_TRUE(reader.open(file.name()));
  // The identity belongs to the open file: it equals the one worked out from the path, and it is
  // empty before open and after close.
  EXPECT_EQ(reader.identity(), identity_of_path(file.name()));
  EXPECT_TRUE(reader.identity());
  reader.close();
  EXPECT_FALSE(reader.identity());
}
