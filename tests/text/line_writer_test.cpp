/*
 * Checks that LineWriter puts one extra carriage return before a "\r\n", so that a reader taking
 * one off gets the text back, and that a sink refusing characters makes the stream above it fail.
 */
#include "text/line_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// What the writer passes on when `pieces` are written one after another.
std::string written(const std::vector<std::string>& pieces) {
  std::ostringstream sink;
  LineWriter writer(*sink.rdbuf());
  std::ostream out(&writer);
  // Each piece is a separate write, so a "\r" can end one and its "\n" begin the next: "a\r" and
  // "\n" must still give "a\r\r\n".
  for (const std::string& piece : pieces) out << piece;
  out.flush();
  return sink.str();
}

// A sink that takes `room` characters and refuses the rest.
class FullBuf : public std::streambuf {
 public:
  explicit FullBuf(std::streamsize room) : room(room) {}

 protected:
  // A count below the one asked for is how a stream buffer reports that it could not take
  // everything.
  std::streamsize xsputn(const char*, std::streamsize count) override {
    const std::streamsize taken = std::min(count, room);
    room -= taken;
    return taken;
  }
  // Single characters draw on the same room; the pointer is not read, so an empty string will do.
  int_type overflow(int_type c) override { return xsputn("", 1) == 1 ? c : traits_type::eof(); }

 private:
  std::streamsize room;
};

}  // namespace

TEST(LineWriter, AddsACarriageReturnOnlyWhereTheReaderTakesOneOff) {
  struct Case {
    std::vector<std::string> pieces;
    std::string bytes;
  };
  const Case cases[] = {
      {{"a\n", "b\n"}, "a\nb\n"}, {{"a\r\n"}, "a\r\r\n"}, {{"\r\n\r\n"}, "\r\r\n\r\r\n"},   {{"a\r", "\n"}, "a\r\r\n"},
      {{"a\r", "b\n"}, "a\rb\n"}, {{"a\rb\r"}, "a\rb\r"}, {{"\n", "\r\r\n"}, "\n\r\r\r\n"}, {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.pieces), c.bytes) << ::testing::PrintToString(c.pieces);
}

TEST(LineWriter, AStreamOverAFullSinkFails) {
  for (const char* text : {"abcdef\n", "ab\r\ncd\n"}) {
    FullBuf sink(3);
    LineWriter writer(sink);
    std::ostream out(&writer);
    out << text;
    EXPECT_TRUE(out.fail()) << text;
  }
}
