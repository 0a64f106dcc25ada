#include "picture/dot_text.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "dot_syntax.h"

namespace {

// The DOT of one node labelled with `bytes`.
std::string graph_of(const std::string& bytes) {
  return "digraph g {\n  a [label=" + dot_quoted(dot_text(bytes)) + "];\n}\n";
}

}  // namespace

TEST(DotText, ShowsEveryByteVisiblyAndSafely) {
  // The second column is the text between the quotes, as dot reads it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"anc(X,Y)", "anc(X,Y)"},
      {"p(X) ", "p(X)\xE2\x90\xA3"},     // a blank shows as U+2423
      {"q\"x\"(X)", "q\\\"x\\\"(X)"},    // a quote through DOT's \"
      {"q\\(X)", "q\\\\\\\\(X)"},        // a backslash draws as "\\"
      {"a&amp;b", "a&amp;amp;b"},        // no character entity of the input's own
      {"a\rb\tc", "a\\\\x0Db\\\\x09c"},  // control bytes as \xHH
      {std::string("a\0b", 3), "a\\\\x00b"},
      {"\x7F", "\\\\x7F"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // valid UTF-8 stays
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xFF\xFE", "\\\\xFF\\\\xFE"},  // no UTF-8 at all
      {"\xC3", "\\\\xC3"},             // a sequence cut short
      {"\xE2\x82x", "\\\\xE2\\\\x82x"},
      {"\xC0\xAF", "\\\\xC0\\\\xAF"},  // an overlong form
      {"\xE0\x80\xAF", "\\\\xE0\\\\x80\\\\xAF"},
      {"\xED\xA0\x80", "\\\\xED\\\\xA0\\\\x80"},             // a surrogate
      {"\xF4\x90\x80\x80", "\\\\xF4\\\\x90\\\\x80\\\\x80"},  // beyond U+10FFFF
      {"\xE2\x80\x8B", "\\\\xE2\\\\x80\\\\x8B"},             // a zero-width space
      {"\xE2\x80\xAE", "\\\\xE2\\\\x80\\\\xAE"},             // a right-to-left override
      {"\xC2\xA0", "\\\\xC2\\\\xA0"},                        // a no-break space
      {"\xC2\x85", "\\\\xC2\\\\x85"},                        // a C1 control
      {"\xE2\x90\xA3", "\\\\xE2\\\\x90\\\\xA3"},             // a literal U+2423
  };
  for (const auto& [bytes, shown] : cases) {
    EXPECT_EQ(dot_text(bytes), shown) << bytes;
    EXPECT_EQ(dot_syntax_problem(graph_of(bytes)), std::nullopt) << bytes;
  }
}

TEST(DotText, DifferentShortTextsLookDifferent) {
  std::mt19937 random(12);
  // Bytes whose shown forms could be confused: a backslash and the text of
  // an escape, blanks, quotes, entities, control bytes, parts of UTF-8.
  static constexpr char kAlphabet[] = "\\x0D \"&;\r\n\t\x01\x7F\xC2\xA0\xE2\x80\x8B\x90\xA3\xFF";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  std::set<std::string> texts, shown;
  for (int k = 0; k < 20000; ++k) {
    std::string text;
    for (size_t n = random() % 8; n > 0; --n) text += alphabet[random() % alphabet.size()];
    if (texts.insert(text).second) shown.insert(dot_text(text));
  }
  EXPECT_EQ(shown.size(), texts.size());
}

TEST(DotText, BreaksLongTextsIntoLinesAndCutsThemShort) {
  EXPECT_EQ(dot_text(std::string(64, 'a')), std::string(64, 'a'));
  EXPECT_EQ(dot_text(std::string(65, 'a')), std::string(64, 'a') + "\\n" + "a");
  // \xHH counts as the four characters it shows (five bytes of DOT).
  EXPECT_EQ(dot_text(std::string(17, '\r')).find("\\n"), 16 * 5u);
  const std::string shown = dot_text(std::string(5000, 'b'));
  const std::string cut = "b\\n... (904 more bytes)";
  EXPECT_EQ(shown.substr(shown.size() - cut.size()), cut);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 'b'), 4096 + 1);  // and the "b" of "bytes"
}

TEST(DotText, QuotesLongTextsInPiecesThatDotReads) {
  EXPECT_EQ(dot_quoted("a\\nb"), "\"a\\nb\"");
  // Many backslashes and multi-byte characters: no piece may end inside an
  // escape or a character, and together they hold the text unchanged.
  std::string text;
  for (int k = 0; k < 5000; ++k) text += "\\\\x\xE2\x90\xA3\xF0\x9F\x98\x80";
  const std::string quoted = dot_quoted(text);
  std::string joined;
  size_t pieces = 0;
  for (size_t pos = 0; pos < quoted.size();) {
    const size_t close = [&] {
      size_t at = pos + 1;
      while (quoted[at] != '"') at += quoted[at] == '\\' ? 2 : 1;
      return at;
    }();
    EXPECT_LE(close - pos - 1, 8192u);
    joined += quoted.substr(pos + 1, close - pos - 1);
    ++pieces;
    pos = close + 1;
    if (pos < quoted.size()) {
      ASSERT_EQ(quoted.substr(pos, 3), " + ");
      pos += 3;
    }
  }
  EXPECT_EQ(joined, text);
  EXPECT_GE(pieces, 6u);
  EXPECT_EQ(dot_syntax_problem("digraph g {\n  a [label=" + quoted + "];\n}\n"), std::nullopt);
}
