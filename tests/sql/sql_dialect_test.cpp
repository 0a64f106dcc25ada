#include "sql/sql_dialect.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// What an engine makes of a script that starts with `literal`: the text of
// the first token when it is a string literal, read with or without backslash
// escapes, and where it ends. Handles the replace() form the way SQL
// evaluates it.
struct Reading {
  // The text and end count only when ok is true; end is the index just after the closing quote, or
  // 0 when none was found.
  std::string text;
  size_t end = 0;
  bool ok = false;
};

// Scans from the opening quote to the first quote that is neither escaped nor doubled. For 'it''s'
// the doubled quote at 3 and 4 gives one quote, the closing one is at 6, and end becomes 7. A
// missing opening or closing quote leaves ok false.
Reading read_quoted(const std::string& script, size_t start, bool backslash_escapes) {
  Reading reading;
  if (script[start] != '\'') return reading;
  for (size_t i = start + 1; i < script.size(); ++i) {
    // This case has to come before the quote cases: with escapes on, \' is a quote within the text
    // and must not end the literal. The escaped character is taken as it stands, which is enough
    // for doubled backslashes.
    if (backslash_escapes && script[i] == '\\' && i + 1 < script.size()) {
      reading.text += script[++i];
    } else if (script[i] == '\'' && i + 1 < script.size() && script[i + 1] == '\'') {
      reading.text += '\'';
      ++i;
    } else if (script[i] == '\'') {
      reading.end = i + 1;
      reading.ok = true;
      return reading;
    } else {
      reading.text += script[i];
    }
  }
  return reading;
}

// Replaces from left to right without scanning inserted text again, as SQL's replace() does. The
// pattern must not be empty, or the position would never advance.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  std::string out;
  for (size_t at = 0;;) {
    const size_t next = text.find(from, at);
    if (next == std::string::npos) return out + text.substr(at);
    out += text.substr(at, next - at) + to;
    at = next + from.size();
  }
}

// A literal without the replace() prefix is read directly. Otherwise the three quoted parts are
// read in turn and the replacement is applied. For the text a\b, the script holds a\\b, with '\\'
// as pattern and as source. An engine that escapes reads single backslashes and replaces one by
// one; an engine that does not reads pairs and replaces each by the first character of the source.
// Both end at a\b.
Reading read_literal(const std::string& script, bool backslash_escapes) {
  const std::string prefix = "replace(";
  if (script.rfind(prefix, 0) != 0) return read_quoted(script, 0, backslash_escapes);
  const Reading value = read_quoted(script, prefix.size(), backslash_escapes);
  // Skips the comma and blank between the arguments, so each part must start exactly where the one
  // before it ended.
  const Reading pattern = read_quoted(script, value.end + 2, backslash_escapes);
  const std::string substr = ", substr(";
  const Reading source = read_quoted(script, pattern.end + substr.size(), backslash_escapes);
  const std::string tail = ", 1, 1))";
  Reading reading;
  reading.ok = value.ok && pattern.ok && source.ok && script.compare(source.end, tail.size(), tail) == 0;
  // Cutting the source to one character mirrors substr(..., 1, 1), and is what gives a single
  // backslash in either reading.
  reading.text = replaced(value.text, pattern.text, source.text.substr(0, 1));
  reading.end = source.end + tail.size();
  return reading;
}

TEST(SqlLiteral, ReadsBackAsTheTextWhetherOrNotBackslashesEscape) {
  const std::vector<std::string> texts = {"",          "ann",          "it's",     "''",      "a;b",
                                          "back\\",    "\\'; DROP t;", "\\\\",     "x\\y\\z", "\xff\xfe\x80",
                                          "new\nline", "tab\tcr\r",    "'\\'\\'\\"};
  for (const std::string& text : texts) {
    // The trailing statement shows that the literal ends where it should: if a quote in the text
    // closed it early or swallowed its end, the remainder would not be exactly this.
    const std::string script = sql_literal(SqlDialect::portable, text) + "; SELECT 1;";
    for (bool escapes : {false, true}) {
      const Reading reading = read_literal(script, escapes);
      ASSERT_TRUE(reading.ok) << text;
      EXPECT_EQ(reading.text, text) << (escapes ? "with" : "without") << " escapes";
      EXPECT_EQ(script.substr(reading.end), "; SELECT 1;") << text;
    }
  }
}

TEST(SqlLiteral, RandomBytesNeverLeaveTheLiteral) {
  // The fixed seed makes each run test the same texts. They are 0 to 11 characters long, drawn
  // from an alphabet heavy in quotes, backslashes and control bytes.
  std::mt19937 random(7);
  const std::string alphabet = "'\\;-a \n\r\x01\xff";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int k = static_cast<int>(random() % 12); k > 0; --k) text += alphabet[random() % alphabet.size()];
    const std::string script = sql_literal(SqlDialect::portable, text) + ";";
    for (bool escapes : {false, true}) {
      const Reading reading = read_literal(script, escapes);
      ASSERT_TRUE(reading.ok);
      ASSERT_EQ(reading.text, text);
      // One less than the size, because only the appended semicolon may follow the literal.
      ASSERT_EQ(reading.end, script.size() - 1);
    }
  }
}

TEST(SqlLiteral, PlainTextsStayPlain) {
  EXPECT_EQ(sql_literal(SqlDialect::portable, "ann"), "'ann'");
  EXPECT_EQ(sql_literal(SqlDialect::portable, "it's"), "'it''s'");
  EXPECT_EQ(sql_literal(SqlDialect::portable, "a\\b"), "replace('a\\\\b', '\\\\', substr('\\\\', 1, 1))");
}

// The bytes of an escaped literal's body: \xHH is one byte, a doubled quote
// one quote, anything else itself.
std::string unescaped(const std::string& body) {
  std::string text;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      text += static_cast<char>(std::stoi(body.substr(i + 2, 2), nullptr, 16));
      // Together with the loop's own step this passes the four characters of \xHH: an escape at 0
      // is followed by reading at 4.
      i += 3;
    } else {
      text += body[i];
      if (body[i] == '\'') ++i;
    }
  }
  return text;
}

std::string unhexed(const std::string& digits) {
  std::string text;
  for (size_t i = 0; i < digits.size(); i += 2) text += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return text;
}

bool printable(const std::string& script) {
  // Bytes from 0x80 up fail on either kind of char: where char is signed they are negative and
  // below 0x20, where it is unsigned they are above 0x7E.
  for (char c : script) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

TEST(SqlLiteral, EscapedFormsHoldPrintableAsciiOnlyAndReadBack) {
  const std::string hostile = "\x81'\x81\\! echo PWNED >/tmp/x;#";
  for (const std::string& text : {hostile, std::string("caf\xc3\xa9"), std::string("\x01\x7f\\'\xff")}) {
    const std::string sqlite = sql_literal(SqlDialect::sqlite, text);
    ASSERT_TRUE(printable(sqlite)) << sqlite;
    ASSERT_EQ(sqlite.substr(0, 7), "CAST(X'");
    // Strips the 7 characters of CAST(X' and the 10 of ' AS TEXT), which leaves just the hex
    // digits.
    EXPECT_EQ(unhexed(sqlite.substr(7, sqlite.size() - 7 - 10)), text);
    EXPECT_EQ(sqlite.substr(sqlite.size() - 10), "' AS TEXT)");
    const std::string postgresql = sql_literal(SqlDialect::postgresql, text);
    ASSERT_TRUE(printable(postgresql)) << postgresql;
    ASSERT_EQ(postgresql.substr(0, 2), "E'");
    EXPECT_EQ(unescaped(postgresql.substr(2, postgresql.size() - 3)), text);
    // The first and last texts are not UTF-8, which sql_dialect_can_write refuses for DuckDB.
    // sql_literal still writes them, so the two functions answer separately.
    const std::string duckdb = sql_literal(SqlDialect::duckdb, text);
    ASSERT_TRUE(printable(duckdb)) << duckdb;
    ASSERT_EQ(duckdb.substr(0, 8), "decode('");
    EXPECT_EQ(unescaped(duckdb.substr(8, duckdb.size() - 8 - 8)), text);
  }
  // Texts of script bytes keep the plain form in every dialect.
  EXPECT_EQ(sql_literal(SqlDialect::postgresql, "a\tb"), "'a\tb'");
}

// A PL/pgSQL block is quoted by dollars: no PostgreSQL literal may hold one,
// or a cell could end the block and run as statements of its own.
TEST(SqlLiteral, PostgresqlLiteralsHoldNoDollar) {
  for (const std::string text : {"$datalog$", "a$q$b", "$$", "$", "caf\xc3\xa9$x$"}) {
    const std::string literal = sql_literal(SqlDialect::postgresql, text);
    EXPECT_EQ(literal.find('$'), std::string::npos) << literal;
    ASSERT_EQ(literal.substr(0, 2), "E'");
    EXPECT_EQ(unescaped(literal.substr(2, literal.size() - 3)), text);
  }
  // The other dialects have no such quotes: their plain form stays.
  EXPECT_EQ(sql_literal(SqlDialect::sqlite, "$datalog$"), "'$datalog$'");
  EXPECT_EQ(sql_literal(SqlDialect::portable, "$datalog$"), "'$datalog$'");
}

// A text written part by part makes the literal of the whole text, however
// it is cut: its form is chosen by every part's bytes, a backslash or a '$'
// in one part, a byte beyond the script's in another.
TEST(SqlLiteral, WrittenInPartsItIsTheLiteralOfTheWholeText) {
  const std::string texts[] = {"", "plain", "it's", "a\\b", "$x", "a\nb\r", "caf\xc3\xa9", "\xff'\\$", "x\x01y"};
  for (const SqlDialect dialect :
       {SqlDialect::portable, SqlDialect::sqlite, SqlDialect::postgresql, SqlDialect::duckdb}) {
    for (const std::string& text : texts) {
      for (size_t cut = 0; cut <= text.size(); ++cut) {
        const TextPieces parts = [&text, cut](const std::function<void(std::string_view)>& take) {
          take(std::string_view(text).substr(0, cut));
          take(std::string_view(text).substr(cut));
        };
        std::ostringstream out;
        write_sql_literal(dialect, parts, out);
        EXPECT_EQ(out.str(), sql_literal(dialect, text)) << text << " cut at " << cut;
      }
    }
  }
}

TEST(SqlDialect, WhatEachDialectCanWrite) {
  const std::string not_utf8 = "\x81'\x81";
  const std::string utf8 = "caf\xc3\xa9";
  // A tab passes in the portable dialect, but a bell or a byte outside ASCII does not. SQLite and
  // PostgreSQL take bytes that are not UTF-8, while DuckDB demands well-formed UTF-8, down to
  // surrogates and overlong forms.
  EXPECT_TRUE(sql_dialect_can_write(SqlDialect::portable, "plain, with\ttab"));
  EXPECT_FALSE(sql_dialect_can_write(SqlDialect::portable, utf8));
  EXPECT_FALSE(sql_dialect_can_write(SqlDialect::portable, "bell\x07"));
  EXPECT_TRUE(sql_dialect_can_write(SqlDialect::sqlite, not_utf8));
  EXPECT_TRUE(sql_dialect_can_write(SqlDialect::postgresql, not_utf8));
  EXPECT_TRUE(sql_dialect_can_write(SqlDialect::duckdb, utf8));
  EXPECT_FALSE(sql_dialect_can_write(SqlDialect::duckdb, not_utf8));
  EXPECT_FALSE(sql_dialect_can_write(SqlDialect::duckdb, "\xed\xa0\x80"));  // a surrogate
  EXPECT_FALSE(sql_dialect_can_write(SqlDialect::duckdb, "\xc0\xaf"));      // overlong
}

TEST(SqlDialect, Names) {
  EXPECT_EQ(sql_dialect_named("portable"), SqlDialect::portable);
  EXPECT_EQ(sql_dialect_named("sqlite"), SqlDialect::sqlite);
  EXPECT_EQ(sql_dialect_named("postgresql"), SqlDialect::postgresql);
  EXPECT_EQ(sql_dialect_named("duckdb"), SqlDialect::duckdb);
  // An unknown name gives a false result instead of a default dialect, and case counts.
  EXPECT_FALSE(sql_dialect_named(""));
  EXPECT_FALSE(sql_dialect_named("SQLite"));
  EXPECT_FALSE(sql_dialect_named("oracle"));
}

TEST(SqlDialect, ByteOrderAndPreamble) {
  EXPECT_EQ(sql_byte_order(SqlDialect::portable), "");
  EXPECT_EQ(sql_byte_order(SqlDialect::sqlite), "");
  EXPECT_EQ(sql_byte_order(SqlDialect::postgresql), " COLLATE \"C\"");
  EXPECT_EQ(sql_byte_order(SqlDialect::duckdb), " COLLATE \"C\"");
  // With this setting off, PostgreSQL would treat backslashes in ordinary quoted literals as
  // escapes.
  EXPECT_NE(sql_preamble(SqlDialect::postgresql).find("SET standard_conforming_strings = on;"), std::string::npos);
  EXPECT_EQ(sql_preamble(SqlDialect::sqlite), "BEGIN;\n");
}

// At the ends of the 32-bit range the saturated reading decides alone: no
// cell reads above the largest value or below the smallest.
TEST(SqlIntegerComparison, EndsOfTheRangeAreSettled) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  for (SqlDialect dialect : {SqlDialect::portable, SqlDialect::sqlite}) {
    // These cannot be left to the engine: SQLite casts to 64 bits, so a cell of 3000000000 would
    // pass > 2147483647, although its saturated reading equals the limit and must fail.
    EXPECT_EQ(sql_integer_comparison(dialect, "c", Operator::bigger, kMax), "1 = 0");
    EXPECT_EQ(sql_integer_comparison(dialect, "c", Operator::less, kMin), "1 = 0");
    EXPECT_EQ(sql_integer_comparison(dialect, "c", Operator::bigger_equal, kMin), "1 = 1");
    EXPECT_EQ(sql_integer_comparison(dialect, "c", Operator::less_equal, kMax), "1 = 1");
  }
  // At the same limit >= still depends on the cell, so it keeps the cast; 3000000000 passes here,
  // just as its saturated reading does.
  EXPECT_EQ(sql_integer_comparison(SqlDialect::sqlite, "s.c1", Operator::bigger_equal, kMax),
            "CAST(s.c1 AS INTEGER) >= 2147483647");
  EXPECT_EQ(sql_integer_comparison(SqlDialect::sqlite, "s.c1", Operator::less, -3), "CAST(s.c1 AS INTEGER) < -3");
}

TEST(SqlIntegerComparison, PortableFormCapsTheDigitsItReads) {
  const std::string condition = sql_integer_comparison(SqlDialect::portable, "s.c1", Operator::less_equal, 5);
  EXPECT_NE(condition.find("'0123456789'"), std::string::npos);
  // Eleven digits make at most 99999999999, past the 32-bit range but far within BIGINT, so a long
  // run of digits cannot overflow the cast.
  EXPECT_NE(condition.find(", 1, 11) AS BIGINT)"), std::string::npos);
  EXPECT_EQ(condition.substr(condition.size() - 5), " <= 5");
  // PostgreSQL and DuckDB spell the blanks with chr(), with no control
  // characters in the script.
  const std::string postgresql = sql_integer_comparison(SqlDialect::postgresql, "s.c1", Operator::less, 5);
  EXPECT_EQ(postgresql.find_first_of("\t\n\v\f\r"), std::string::npos);
}

// The sizes PostgreSQL 15 reported ("row is too big: size N") for a row of
// 1599 cells of one length, and the widths that fit.
TEST(PostgresqlRowBytes, AsPostgresqlCountsThem) {
  const std::pair<size_t, int64_t> measured[] = {{5, 9632},   {8, 14424},  {16, 27216}, {18, 30416},
                                                 {23, 38408}, {24, 28816}, {200, 28816}};
  for (const auto& [length, bytes] : measured) {
    EXPECT_EQ(postgresql_row_bytes(std::vector<size_t>(1599, length)), bytes) << length;
    // Cells up to a length take at most what the widest one inline takes.
    EXPECT_EQ(postgresql_row_bytes(1599, length), length <= 23 ? bytes : 38408) << length;
  }
  EXPECT_LE(postgresql_row_bytes(std::vector<size_t>(1599, 4)), kPostgresqlRowBytes);
  EXPECT_LE(postgresql_row_bytes(338, 1000), kPostgresqlRowBytes);
  EXPECT_GT(postgresql_row_bytes(339, 1000), kPostgresqlRowBytes);
  EXPECT_EQ(postgresql_row_bytes({0, 30, 3}), 32 + 1 + 18 + 4 + 1);
}

}  // namespace
