#include "text/block_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = BlockWriter::kBlockSize;

// A stream buffer that keeps what it is given and counts the writes.
class CountingBuf : public std::stringbuf {
 public:
  int writes = 0;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    ++writes;
    return std::stringbuf::xsputn(text, count);
  }
};

// What reaches the stream when `pieces` are added one after another.
std::string written(const std::vector<std::string>& pieces) {
  std::ostringstream out;
  {
    BlockWriter writer(out);
    for (const std::string& piece : pieces) {
      if (piece.size() == 1) {
        writer.add(piece[0]);
      } else {
        writer.add(std::string_view(piece));
      }
    }
  }
  return out.str();
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const std::string& piece : pieces) all += piece;
  return all;
}

}  // namespace

TEST(BlockWriter, PassesOnEveryByteInOrderAcrossBlocks) {
  const std::string filler(kBlock - 3, 'f');
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"", "ab", "", "c"},
      {filler, "wxyz", "!"},                     // a text that does not fit the rest of a block
      {filler, "x", "y", "z", "0", "1"},         // characters that fill a block and start the next
      {std::string(kBlock, 'b'), "end"},         // a text the size of a block
      {"a", std::string(kBlock + 1, 'c'), "d"},  // a text longer than a block goes straight through
      {filler, std::string(3 * kBlock, 'e'), filler, filler},
  };
  for (const auto& pieces : cases) {
    const std::string expected = joined(pieces);
    EXPECT_EQ(written(pieces), expected) << pieces.size() << " pieces, " << expected.size() << " bytes";
  }
}

TEST(BlockWriter, AcceptsAnEmptyViewWithoutData) {
  std::ostringstream out;
  {
    BlockWriter writer(out);
    writer.add(std::string_view());
    writer.add('x');
  }
  EXPECT_EQ(out.str(), "x");
}

TEST(BlockWriter, GathersSmallWritesIntoOneStreamWrite) {
  CountingBuf sink;
  std::ostream out(&sink);
  {
    BlockWriter writer(out);
    for (int k = 0; k < 10000; ++k) writer.add("ab");
    EXPECT_EQ(sink.writes, 0);
  }
  EXPECT_EQ(sink.writes, 1);
  EXPECT_EQ(sink.str().size(), 20000u);
}

// In place, the writer keeps only the bytes the filler counts; the scratch
// after them is overwritten, also when the room is found in a fresh block.
TEST(BlockWriter, InPlaceKeepsOnlyTheCountedBytes) {
  for (const size_t before : {size_t{0}, kBlock - 20, kBlock - 16, kBlock - 15, kBlock - 1}) {
    std::ostringstream out;
    std::string expected(before, '.');
    {
      BlockWriter writer(out);
      writer.add(std::string_view(expected));
      for (const std::string kept : {"abc", "", "0123456789abcdef", "z"}) {
        const size_t n = writer.add_in_place<16>([&kept](char* room) {
          std::memset(room, '#', 16);
          std::memcpy(room, kept.data(), kept.size());
          return kept.size();
        });
        EXPECT_EQ(n, kept.size());
        expected += kept;
      }
      writer.add('!');
      expected += '!';
    }
    EXPECT_EQ(out.str(), expected) << before << " bytes before";
  }
}
