#include "diagnostics/diagnostics.h"

#include <gtest/gtest.h>

#include <sstream>

#include "diagnostics/evaluation_messages.h"
#include "diagnostics/input_messages.h"
#include "diagnostics/message_text.h"
#include "diagnostics/output_messages.h"
#include "diagnostics/rule_messages.h"

namespace {

struct Reported {
  std::ostringstream console, errors;
  Diagnostics diagnostics{console, errors};
  Reported() { diagnostics.set_input("in.txt"); }
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    std::istringstream stream(errors.str());
    for (std::string line; std::getline(stream, line);) all.push_back(line);
    return all;
  }
};

}  // namespace

TEST(Diagnostics, PlacesNameTheLineAndTheColumnWhenThereIsOne) {
  Reported reported;
  reported.diagnostics.warning(3, "w");
  reported.diagnostics.warning(3, 7, "v");
  reported.diagnostics.error(4, 0, "e");
  reported.diagnostics.input_error("i");
  EXPECT_EQ(reported.errors.str(),
            "in.txt:3: warning: w\nin.txt:3:7: warning: v\nin.txt:4: error: e\nin.txt: error: i\n");
  EXPECT_TRUE(reported.diagnostics.failed());
}

TEST(Diagnostics, ADiagnosticWithAColumnShowsItsSourceLineAndACaret) {
  Reported reported;
  TextLines source;
  for (const char* line : {"p(X)<-q(X),X!=1", "r(X)<-q(X)"}) source.push_back(line);
  reported.diagnostics.set_source_lines(&source);
  reported.diagnostics.error(1, 12, "e");
  reported.diagnostics.warning(2, "w");     // no column: no source
  reported.diagnostics.warning(3, 1, "v");  // past the source lines
  EXPECT_EQ(reported.errors.str(),
            "in.txt:1:12: error: e\n"
            "    1 | p(X)<-q(X),X!=1\n"
            "      |            ^\n"
            "in.txt:2: warning: w\n"
            "in.txt:3:1: warning: v\n");
}

TEST(Messages, ASourceExcerptIsEscapedAndClippedAroundItsColumn) {
  struct Case {
    std::string text;
    int column;
    std::string excerpt;
  };
  const std::string long_line = std::string(100, 'a') + "!" + std::string(100, 'b');
  const Case cases[] = {
      {"a\tb,c", 4, "    7 | a\\tb,c\n      |     ^\n"},
      {"\xc3\xa9t\xc3\xa9,X", 6, "    7 | \xc3\xa9t\xc3\xa9,X\n      |    ^\n"},
      {"abc", 4, "    7 | abc\n      |    ^\n"},
      {long_line, 101,
       "    7 | ..." + std::string(40, 'a') + "!" + std::string(39, 'b') + "...\n      | " + std::string(43, ' ') +
           "^\n"},
      {long_line, 3, "    7 | " + std::string(80, 'a') + "...\n      |   ^\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(message::source_excerpt(c.text, 7, c.column), c.excerpt) << c.text;
  EXPECT_EQ(message::source_excerpt("x", 123456, 1), "123456 | x\n       | ^\n");
}

TEST(Diagnostics, TheClosingCountNamesWhatWasReported) {
  struct Case {
    int errors, warnings;
    const char* closing;
  };
  const Case cases[] = {
      {0, 0, ""},
      {1, 0, "datalog: 1 error\n"},
      {0, 1, "datalog: 1 warning\n"},
      {1, 1, "datalog: 1 error, 1 warning\n"},
      {2, 3, "datalog: 2 errors, 3 warnings\n"},
  };
  for (const Case& c : cases) {
    Reported reported;
    for (int k = 0; k < c.errors; ++k) reported.diagnostics.error(1, "e");
    for (int k = 0; k < c.warnings; ++k) reported.diagnostics.warning(1, "w");
    const std::string before = reported.errors.str();
    reported.diagnostics.report_counts();
    EXPECT_EQ(reported.errors.str().substr(before.size()), c.closing) << c.errors << " " << c.warnings;
    EXPECT_EQ(reported.diagnostics.failed(), c.errors > 0);
  }
}

TEST(Diagnostics, ARepeatedFileErrorIsToldAndCountedOnce) {
  Reported reported;
  reported.diagnostics.file_error("in.txt", "cannot open input file", "No such file or directory");
  reported.diagnostics.file_error("in.txt", "cannot open input file", "No such file or directory");
  reported.diagnostics.report_counts();
  EXPECT_EQ(reported.errors.str(),
            "in.txt: error: cannot open input file: No such file or directory\ndatalog: 1 error\n");
}

TEST(Diagnostics, AScopeShowsAHundredOfAKindThenCountsTheRest) {
  Reported reported;
  reported.diagnostics.begin_scope(message::in_table("t"));
  for (int line = 1; line <= 250; ++line) {
    reported.diagnostics.error(line, message::data_line_starts_empty());
    if (line % 2) reported.diagnostics.warning(line, message::data_line_empty_extras_dropped(3, "t", 2));
  }
  reported.diagnostics.end_scope();
  const std::vector<std::string> lines = reported.lines();
  ASSERT_EQ(lines.size(), 202u);
  EXPECT_EQ(lines[0], "in.txt:1: error: data line starts with an empty cell; the line is skipped");
  EXPECT_EQ(lines[1], "in.txt:1: warning: " + message::data_line_empty_extras_dropped(3, "t", 2));
  EXPECT_EQ(lines[199], "in.txt:199: warning: " + message::data_line_empty_extras_dropped(3, "t", 2));
  EXPECT_EQ(lines[200], "in.txt: error: not shown: 150 more errors like the one at line 100 in table 't'");
  EXPECT_EQ(lines[201], "in.txt: warning: not shown: 25 more warnings like the one at line 199 in table 't'");
  EXPECT_TRUE(reported.diagnostics.failed());
}

TEST(Diagnostics, QuotedTextsAndNumbersDoNotMakeNewKinds) {
  Reported reported;
  reported.diagnostics.begin_scope(message::in_rule_section());
  // Each message quotes another text, some with quotes of their own, and
  // holds other numbers: all are one kind.
  for (int line = 1; line <= 150; ++line) {
    const std::string table = std::string(static_cast<size_t>(line % 7), '\'') + "t" + std::to_string(line);
    reported.diagnostics.error(line, message::too_many_terms(table + "(X)", line, table, line + 1));
  }
  // Another wording is another kind, shown in full.
  for (int line = 151; line <= 160; ++line) reported.diagnostics.error(line, message::no_rows_to_take());
  reported.diagnostics.end_scope();
  const std::vector<std::string> lines = reported.lines();
  ASSERT_EQ(lines.size(), 111u);
  EXPECT_EQ(lines.back(), "in.txt: error: not shown: 50 more errors like the one at line 100 in the rule section");
}

TEST(Diagnostics, EachScopeCountsAfresh) {
  Reported reported;
  for (const char* table : {"a", "b"}) {
    reported.diagnostics.begin_scope(message::in_table(table));
    for (int line = 1; line <= 101; ++line) reported.diagnostics.error(line, message::data_line_starts_empty());
  }
  reported.diagnostics.end_scope();
  const std::vector<std::string> lines = reported.lines();
  ASSERT_EQ(lines.size(), 202u);
  EXPECT_EQ(lines[100], "in.txt: error: not shown: 1 more error like the one at line 100 in table 'a'");
  EXPECT_EQ(lines[101], "in.txt:1: error: data line starts with an empty cell; the line is skipped");
  EXPECT_EQ(lines[201], "in.txt: error: not shown: 1 more error like the one at line 100 in table 'b'");
}

TEST(Diagnostics, OutsideAScopeEveryDiagnosticIsShown) {
  Reported reported;
  for (int line = 1; line <= 150; ++line) reported.diagnostics.warning(line, message::no_arrow());
  reported.diagnostics.end_scope();
  EXPECT_EQ(reported.lines().size(), 150u);
  EXPECT_FALSE(reported.diagnostics.failed());
}

TEST(Diagnostics, FileNamesAreEscapedAndStandardInputIsNamed) {
  Reported reported;
  reported.diagnostics.set_input("a\nb\x1b.txt");
  reported.diagnostics.error(3, message::no_arrow());
  reported.diagnostics.file_error("out\r.txt", message::cannot_write_output(), "No space left on device");
  reported.diagnostics.file_error("out\r.txt", message::cannot_write_output(), "No space left on device");
  reported.diagnostics.set_input("-");
  reported.diagnostics.input_error(message::cannot_read_input());
  EXPECT_EQ(reported.errors.str(),
            "a\\nb\\x1b.txt:3: error: rule line has no '<-'\n"
            "out\\r.txt: error: cannot write output file: No space left on device\n"
            "<stdin>: error: cannot read input file\n");
}

TEST(Messages, QuoteAtMostEightyBytesWithControlCharactersEscaped) {
  struct Case {
    std::string table;
    std::string quoted;
  };
  const std::string eighty(80, 'n');
  const std::string quote = "'";
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const Case cases[] = {
      {"plain", "'plain'"},
      {"tab\there\x7f", "'tab\\there\\x7f'"},
      {"line\nbreak\x01", "'line\\nbreak\\x01'"},
      {eighty, quote + eighty + "'"},
      {eighty + "x", quote + eighty + "'... (cut; 81 bytes in all)"},
      // A cut never splits a character: the euro sign across byte 80 goes.
      {std::string(79, 'n') + euro, quote + std::string(79, 'n') + "'... (cut; 82 bytes in all)"},
      {std::string(78, 'n') + euro, quote + std::string(78, 'n') + "'... (cut; 81 bytes in all)"},
      {std::string(77, 'n') + euro + "x", quote + std::string(77, 'n') + euro + "'... (cut; 81 bytes in all)"},
      {std::string(100000, '\x1b'), quote +
                                        [] {
                                          std::string escapes;
                                          for (int k = 0; k < 80; ++k) escapes += "\\x1b";
                                          return escapes;
                                        }() +
                                        "'... (cut; 100000 bytes in all)"},
  };
  for (const Case& c : cases) EXPECT_EQ(message::in_table(c.table), "in table " + c.quoted) << c.table.size();
}

TEST(Messages, ACycleNamesItsFirstTenAtomsAndOtherLines) {
  std::vector<std::string> atoms;
  std::vector<int> lines;
  for (int k = 1; k <= 12; ++k) {
    atoms.push_back(std::string("a").append(std::to_string(k)).append("(X)"));
    lines.push_back(k + 1);
  }
  EXPECT_EQ(message::cycle({}, {"a(X)"}),
            "the rule depends on itself in a cycle, which is never evaluated, nor any rule that reads its atoms "
            "'a(X)'");
  EXPECT_EQ(message::cycle({3}, {"a(X)", "b(X)"}),
            "the rule depends on the rule on line 3 in a cycle, which is never evaluated, nor any rule that reads "
            "its atoms 'a(X)', 'b(X)'");
  EXPECT_EQ(message::cycle(lines, std::vector<std::string_view>(atoms.begin(), atoms.end())),
            "the rule depends on the rules on lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 2 more in a cycle, which is "
            "never evaluated, nor any rule that reads its atoms 'a1(X)', 'a2(X)', 'a3(X)', 'a4(X)', 'a5(X)', "
            "'a6(X)', 'a7(X)', 'a8(X)', 'a9(X)', 'a10(X)' and 2 more");
}
