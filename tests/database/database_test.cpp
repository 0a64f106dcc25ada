#include "database/database.h"

#include <gtest/gtest.h>

#include <sstream>

#include "session_fixture.h"
#include "table_text.h"
#include "temp_file.h"

namespace {

// Loads the tables in its constructor, so the file must hold its final text before one is made.
// Tests that need another loading step, or a path that cannot be opened, use TestSession directly.
struct LoadedDatabase : TestSession {
  explicit LoadedDatabase(const TempFile& input) : TestSession(input.name()) { fill_table(); }
};

}  // namespace

TEST(Database, LoadsTheExampleWithCapacitiesAndCells) {
  TempFile input("example.txt", "gp(X,Z)<-par(X,Y),par(Y,Z)\n\npar(x,y)\nann,bob\nbob,cid\n\nperson(n)\nann\n");
  LoadedDatabase loaded(input);
  const auto& tables = loaded.db.get_tables();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0]->get_name(), "par");
  // This is the grid's capacity, not its row count: par fills three rows, header included, and
  // still gets 1000. The next test shows a table that needs more.
  EXPECT_EQ(tables[0]->get_matrix().get_x(), 1000);
  EXPECT_EQ(tables[0]->get_matrix().get_y(), 2);
  // The cells come row by row with the header's column names first, so one comparison covers
  // names, values and order.
  EXPECT_EQ(cells_of(*tables[0]), (std::vector<std::string>{"x", "y", "ann", "bob", "bob", "cid"}));
  EXPECT_EQ(tables[1]->get_name(), "person");
  EXPECT_EQ(cells_of(*tables[1]), (std::vector<std::string>{"n", "ann"}));
  EXPECT_EQ(loaded.console.str(), "");
  EXPECT_EQ(loaded.errors.str(), "");
  EXPECT_EQ(loaded.exit_status(), 0);
}

TEST(Database, AGridHoldsEveryDataLineOfALargeTable) {
  std::string text = "\nbig(n)\n";
  // The header takes row 0, so 2500 data lines need 2501 rows and the value "2500" is in row 2500.
  // A capacity that left out the header would be one row short.
  for (int i = 1; i <= 2500; ++i) text += std::to_string(i) + "\n";
  TempFile input("big.txt", text);
  LoadedDatabase loaded(input);
  const Matrix& grid = loaded.db.get_tables().at(0)->get_matrix();
  EXPECT_EQ(grid.get_x(), 2501);
  EXPECT_EQ(grid.visible_end(), 2501);
  EXPECT_EQ(grid.get(2500, 0), "2500");
}

// Data lines cut at every ',' and ')', with cells of many lengths so that the
// separators fall at every place of the eight-byte words a line is scanned in;
// each line with a ')' is warned about at its first ')'.
TEST(Database, DataLinesAreCutAtEverySeparatorWhereverItFalls) {
  // Makes a cell of the given length from letters that start at the seed and wrap after 'z'. It
  // holds no separator, and the changing seed makes neighbouring cells differ, so a cell cut or
  // placed wrongly shows up in the comparison.
  auto text = [](size_t length, size_t seed) {
    std::string cell;
    for (size_t k = 0; k < length; ++k) cell += static_cast<char>('a' + (seed + k) % 26);
    return cell;
  };
  std::string input = "\nt(a,b,c)\n";
  std::vector<std::string> expected = {"a", "b", "c"};
  std::vector<std::string> warnings;  // "LINE:COLUMN"
  int line = 2;
  size_t seed = 0;
  // The first cell is never empty, because a data line that starts with an empty cell is skipped.
  // The other two may be empty.
  for (size_t a = 1; a <= 17; ++a) {
    for (size_t b = 0; b <= 17; ++b) {
      for (const size_t c : {0, 1, 6, 7, 8, 9, 16}) {
        // Both separators cut alike, so the expected cells are the same for the four pairs; they
        // differ in whether and where a ')' is warned about.
        for (const char* separators : {",,", "))", ",)", "),"}) {
          const std::string cells[] = {text(a, seed), text(b, seed + 1), text(c, seed + 2)};
          const std::string text_line = cells[0] + separators[0] + cells[1] + separators[1] + cells[2];
          input += text_line + "\n";
          expected.insert(expected.end(), std::begin(cells), std::end(cells));
          ++line;
          const size_t paren = text_line.find(')');
          // Columns count from 1. The first four lines are "a,,", "b))", "c,)" and "d),", which
          // give no warning, then 4:2, 5:3 and 6:2: one warning for a line, at its first ')', even
          // when it has two.
          if (paren != std::string::npos) warnings.push_back(std::to_string(line) + ":" + std::to_string(paren + 1));
          ++seed;
        }
      }
    }
  }
  TempFile file("separators.txt", input);
  LoadedDatabase loaded(file);
  // The first 100 warnings are shown, then how many more there were.
  std::string shown;
  // The loops make 17 * 18 * 7 * 4 = 8568 lines, three quarters of them with a ')', so there are
  // 6426 warnings and more than enough to fill the hundred that are shown.
  for (size_t k = 0; k < 100; ++k) {
    shown += file.name() + ":" + warnings[k] +
             ": warning: ')' ends a cell, as ',' does: the row is saved with ',' "
             "in its place\n";
  }
  const std::string last_line = warnings[99].substr(0, warnings[99].find(':'));
  shown += file.name() + ": warning: not shown: " + std::to_string(warnings.size() - 100) +
           " more warnings like the one at line " + last_line + " in table 't'\n";
  EXPECT_EQ(loaded.errors.str(), shown);
  EXPECT_EQ(cells_of(*loaded.db.get_tables().at(0)), expected);
}

TEST(Database, FindTableTakesTheFirstOfANameAndMatchesExactly) {
  TempFile input("dupes.txt", "\nt(a)\n1\n\nt(b)\n2\n\nT(c)\n3\n");
  LoadedDatabase loaded(input);
  const auto& tables = loaded.db.get_tables();
  // Both tables named "t" stay loaded, so comparing names could not tell them apart; the addresses
  // can. The trailing space and the capital below show that a look-up neither trims nor folds
  // case.
  EXPECT_EQ(loaded.db.find_table("t"), tables[0].get());
  EXPECT_EQ(loaded.db.find_table("T"), tables[2].get());
  EXPECT_EQ(loaded.db.find_table("t "), nullptr);
  // A database that was never filled must answer with null as well.
  Database empty("x");
  EXPECT_EQ(empty.find_table("t"), nullptr);
}

TEST(Database, PrintShowsOnlyBannersForAnEmptyDatabase) {
  std::ostringstream console;
  Database db("Adatbazisom");
  db.print(console);
  EXPECT_EQ(console.str(), "\n ###---- ADATBAZIS KIIRASA ----###\n\n ###---- ----------------- ----###\n");
}

TEST(Database, SavingCopiesTheRuleSectionAndWritesEveryTable) {
  TempFile input("save.txt", "r(X)<-t(X)\n\nt(a,b)\nx\n1,2\n\nu(c)extra\n");
  TempFile output("save_out.txt", "old contents");
  LoadedDatabase loaded(input);
  loaded.print_to_file(output.name());
  // The short row "x" is padded to the table's two columns and saved as "x,", while the text after
  // the header's ')' is dropped. Nothing of the output file's old contents is left.
  EXPECT_EQ(output.read(), "r(X)<-t(X)\n\nt(a,b)\nx,\n1,2\n\nu(c)\n");
  EXPECT_EQ(loaded.exit_status(), 0);
}

TEST(Database, ATableWhoseFirstColumnHasNoNameKeepsNoHiddenRows) {
  struct Case {
    const char* text;
    const char* errors;
  };
  // With no data line under "t()" nothing is lost, so nothing is reported. In the second text one
  // error, placed at the first data line, stands for both skipped rows. The table u shows that
  // loading goes on with the next table.
  const Case cases[] = {
      {"\nt()\n\nu(a)\n1\n", ""},
      {"\nt(,a)\nx,1\ny,2\n\nu(a)\n1\n",
       ":3: error: the first column of table 't' has no name, which hides every row; its data "
       "lines are skipped\n"},
  };
  for (const Case& c : cases) {
    TempFile input("unnamed.txt", c.text);
    LoadedDatabase loaded(input);
    const std::string expected = *c.errors ? input.name() + c.errors : "";
    EXPECT_EQ(loaded.errors.str(), expected) << c.text;
    const auto& tables = loaded.db.get_tables();
    ASSERT_EQ(tables.size(), 2u) << c.text;
    // The end is 1 because the header row is all that is stored. The rows must be absent, not
    // merely out of sight, or they would take part in later steps unnoticed.
    EXPECT_EQ(tables[0]->get_matrix().stored_end(), 1) << c.text;
    EXPECT_EQ(cells_of(*tables[1]), (std::vector<std::string>{"a", "1"})) << c.text;
    EXPECT_EQ(loaded.exit_status(), *c.errors ? 1 : 0) << c.text;
  }
}

TEST(Database, LinesEndingInACarriageReturnOfTheirOwnSaveAndReadBack) {
  const std::string text = "r(X)<-t(X)\r\r\n\nt(a,b)\nx,1\r\r\ny\r\n";
  TempFile input("own_cr.txt", text);
  TempFile output("own_cr_out.txt", "");
  LoadedDatabase loaded(input);
  // One carriage return before the line break belongs to the line end and is removed; a further
  // one is part of the text. So "x,1" with two of them keeps one in its last cell, and "y" with
  // one keeps none.
  EXPECT_EQ(cells_of(*loaded.db.get_tables().at(0)), (std::vector<std::string>{"a", "b", "x", "1\r", "y", ""}));
  loaded.print_to_file(output.name());
  // The cell that ends in a carriage return is saved with a second one after it. With a bare line
  // break, the cell's own would be taken for a line end at the next load and lost. The row "y"
  // needs none and gets a plain line break.
  EXPECT_EQ(output.read(), "r(X)<-t(X)\r\r\n\nt(a,b)\nx,1\r\r\ny,\n");
  LoadedDatabase reloaded(output);
  // Comparing the two loads, not the two files, is what proves the round trip: "y" was saved as
  // "y,", yet its cells are the same.
  EXPECT_EQ(cells_of(*reloaded.db.get_tables().at(0)), cells_of(*loaded.db.get_tables().at(0)));
}

TEST(Database, SimilarTableNamesAreTheNearestWithinTwoEdits) {
  TempFile input("similar.txt", "\nparent(a,b)\n\nperson(n)\n\nq(v)\n\nab(x)\n");
  LoadedDatabase loaded(input);
  struct Case {
    const char* missing;
    const char* similar;
  };
  const Case cases[] = {
      {"parnet", "parent"}, {"persons", "person"}, {"qq", "q"},           {" q", "q"}, {"Q", "q"}, {"z", ""}, {"", ""},
      {"xy", ""},           {"pers", "person"},    {"parents", "parent"}, {"a", "ab"},  // one edit keeps the "a"
  };
  SearchBudget budget;
  for (const Case& c : cases) EXPECT_EQ(loaded.db.similar_table_name(c.missing, budget), c.similar) << c.missing;
}

TEST(Database, SimilarNamesAreSoughtWithinABudgetOfBytes) {
  // 1024 tables, and one of 100 KB whose length is out of reach: the budget
  // holds this many searches, then no more.
  std::string tables = "\n" + std::string(100000, 'x') + "(v)\n\n";
  int64_t cost = 1025;
  for (int k = 0; k < 1024; ++k) {
    std::string name = "t";
    name += std::to_string(k);
    tables.append(name).append("(v)\n\n");
    cost += static_cast<int64_t>(name.size() + 3);
  }
  TempFile input("similar_bound.txt", tables);
  LoadedDatabase loaded(input);
  const int64_t searches = SearchBudget::kBytes / cost;
  SearchBudget budget;
  for (int64_t k = 0; k < searches; ++k) ASSERT_EQ(loaded.db.similar_table_name("tt1", budget), "t1") << k;
  EXPECT_EQ(loaded.db.similar_table_name("tt1", budget), "");
}

TEST(Database, LoadingOnlyHeadersKeepsNamesAndColumnsAndReadsNoRow) {
  // A full load would complain about several of these data lines: "1,2,3" is too wide, ",x" starts
  // with an empty cell, and "hidden" is under a header without a column name. They are here so
  // that reading any of them would show in the errors.
  TempFile input("headers.txt", "p(X)<-t(X)\n\nt(a,b)\n1,2\n1,2,3\n,x\n\nbad header\n1\n\nu()\nhidden\n\nv(c)\n9\n");
  TestSession run(input.name());
  run.fill_table_headers();
  // The table with the malformed header leaves no entry, so v moves up to third place.
  std::vector<std::string> names;
  for (const auto& table : run.db.get_tables()) {
    names.push_back(table->get_name());
    EXPECT_EQ(table->get_matrix().stored_end(), 1) << table->get_name();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"t", "u", "v"}));
  EXPECT_EQ(cells_of(*run.db.get_tables()[0]), (std::vector<std::string>{"a", "b"}));
  // The malformed header is reported as in a full load; the data lines, which
  // are not read, are not.
  EXPECT_EQ(run.errors.str(), input.name() + ":8: error: table header has no '('; the table is skipped\n");
  EXPECT_EQ(run.console.str(), "");
}

TEST(Database, EveryPassSeesTheInputAsTheLoaderReadIt) {
  TempFile input("read_once.txt", "p(X)<-t(X)\n\nt(a)\n1\n");
  TempFile output("read_once_out.txt", "");
  LoadedDatabase loaded(input);
  // The file changes after loading: the rules the later passes see, and the
  // rule section saved, are still those that were loaded.
  std::ofstream(input.name(), std::ios::trunc) << "q(X)<-t(X)\nr(X)<-t(X)\n\nt(a)\n1\n";
  loaded.evaluate_rules();
  loaded.print_to_file(output.name());
  EXPECT_EQ(output.read(), "p(X)<-t(X)\n\nt(a)\n1\n\np(X)\n1\n");
  ASSERT_EQ(loaded.program.rules.size(), 1u);
  EXPECT_EQ(loaded.program.rules[0].text(), "p(X)<-t(X)");
  EXPECT_EQ(loaded.errors.str(), "");
}

TEST(Database, AnInputThatCannotBeReadLeavesTheOutputAlone) {
  TempFile output("unread_out.txt", "the user's file\n");
  TestSession run("/nonexistent/datalog.txt");
  // The later steps are called although the first one fails, because each has to cope with an
  // input that was not read. Saving above all must not empty the output file, whose old text is
  // checked next.
  run.fill_table();
  run.fill_Graph();
  run.print_to_file(output.name());
  EXPECT_EQ(output.read(), "the user's file\n");
  // The console gets a message from each of the two passes, but the error stream tells the failure
  // once. Its text ends with the system's own reason.
  EXPECT_EQ(run.console.str(), "\nFile Open Faild in fill_table!\n\nFile Open Faild in fill_Graph!\n");
  EXPECT_EQ(run.errors.str(), "/nonexistent/datalog.txt: error: cannot open input file: No such file or directory\n");
  EXPECT_EQ(run.exit_status(), 1);
}

// Each data line with its cells as loaded, or the diagnostic that skips or
// trims it; the extra cells of a wide line are counted, never cut.
TEST(Database, DataLinesAreJudgedByTheirShape) {
  struct Case {
    const char* line;
    std::vector<std::string> cells;  // empty when the line is skipped
    const char* diagnostic;
  };
  // A cell count is the number of separators plus one: "x,y,),," has five, so six cells, of which
  // the four beyond the second column are empty and can go. One extra cell with text, as in
  // "x,y,,z", makes the whole line an error. A ')' in a line that is trimmed or skipped gets no
  // warning of its own.
  const Case cases[] = {
      {"x,y", {"x", "y"}, ""},
      {"x", {"x", ""}, ""},
      {"x)y", {"x", "y"}, ":4:2: warning: ')' ends a cell, as ',' does: the row is saved with ',' in its place"},
      {"x)", {"x", ""}, ":4:2: warning: ')' ends a cell, as ',' does: the row is saved with ',' in its place"},
      {"x,y)",
       {"x", "y"},
       ":4: warning: data line has 3 cells but table 't' has 2 columns; the empty cells after "
       "the last column are dropped"},
      {"x,y,",
       {"x", "y"},
       ":4: warning: data line has 3 cells but table 't' has 2 columns; the empty cells after "
       "the last column are dropped"},
      {"x,y,),,",
       {"x", "y"},
       ":4: warning: data line has 6 cells but table 't' has 2 columns; the empty cells "
       "after the last column are dropped"},
      {"x,y,,z", {}, ":4: error: data line has 4 cells but table 't' has 2 columns; the line is skipped"},
      {",y", {}, ":4: error: data line starts with an empty cell; the line is skipped"},
      {")", {}, ":4: error: data line starts with an empty cell; the line is skipped"},
  };
  for (const Case& c : cases) {
    TempFile input("shapes.txt", std::string("\nt(a,b)\nfirst,row\n") + c.line + "\n");
    LoadedDatabase loaded(input);
    std::vector<std::string> expected = {"a", "b", "first", "row"};
    expected.insert(expected.end(), c.cells.begin(), c.cells.end());
    EXPECT_EQ(cells_of(*loaded.db.get_tables().at(0)), expected) << c.line;
    EXPECT_EQ(loaded.errors.str(), *c.diagnostic ? input.name() + c.diagnostic + "\n" : "") << c.line;
  }
}

TEST(Database, AnInPlaceRunThatWouldLoseSkippedLinesLeavesTheInput) {
  // Four lines would be lost: the data line ",2", the broken header "u(" and the two lines under
  // it, which go with their table. The blank lines are not counted.
  const std::string text = "p(X)<-t(X)\n\nt(a)\n1\n,2\n\nu(\n3\n4\n\nv(b)\n5\n";
  TempFile input("in_place.txt", text);
  LoadedDatabase loaded(input);
  loaded.print_to_file(input.name());
  // The refusal must come before the file is opened for writing, since opening it would already
  // have cut its contents.
  EXPECT_EQ(input.read(), text);
  const std::string name = input.name();
  EXPECT_EQ(loaded.errors.str(),
            name + ":5: error: data line starts with an empty cell; the line is skipped\n" + name +
                ":7: error: table header has no ')' after its '('; the table is skipped\n" + name +
                ": error: the output file is the input file, and the 4 input lines skipped above would be lost "
                "from it: the file is left as it was; write the output to another file\n");
}

// A header keeps nothing after its first ')', and a data line's ')' is saved
// as ',': each is warned about at its column.
TEST(Database, TextThatSavingWouldChangeIsWarnedAboutWhereItIs) {
  const struct {
    const char* header;
    const char* row;
    const char* diagnostic;
  } cases[] = {
      {"t(a)junk", "1",
       ":2:5: warning: the table header ends at its first ')': the text 'junk' after it is ignored and "
       "not saved"},
      {"u(b))", "1",
       ":2:5: warning: the table header ends at its first ')': the text ')' after it is ignored and not "
       "saved"},
      {"v(a,b)", "x)y", ":3:2: warning: ')' ends a cell, as ',' does: the row is saved with ',' in its place"},
      {"w(a,b,c)", "x,y)z", ":3:4: warning: ')' ends a cell, as ',' does: the row is saved with ',' in its place"},
  };
  // The output is another file here, so saving is allowed and adds no message: the warning from
  // loading is all there is, and warnings leave the exit status at 0.
  for (const auto& c : cases) {
    TempFile input("changes.txt", std::string("\n") + c.header + "\n" + c.row + "\n");
    TempFile output("changes_out.txt", "");
    LoadedDatabase loaded(input);
    loaded.print_to_file(output.name());
    EXPECT_EQ(loaded.errors.str(), input.name() + c.diagnostic + "\n") << c.header;
    EXPECT_EQ(loaded.exit_status(), 0) << c.header;
  }
}

// Saving over the input file is refused whenever a line would be saved in
// another text; a line end or a byte-order mark may change.
TEST(Database, AnInPlaceRunThatWouldChangeALineLeavesTheInput) {
  const struct {
    const char* text;
    const char* refusal;  // empty when the input is saved over
    const char* saved;
  } cases[] = {
      {"\nt(a)junk\n1\n", "1 input line, the first at line 2", ""},
      {"\nt(a)\n1\n\nu(b))\n2\n", "1 input line, the first at line 5", ""},
      {"\nt(a,b)\nx)y\nz,w\nv)u\n", "2 input lines, the first at line 3", ""},
      {"\nt(a,b)\nx\n", "1 input line, the first at line 3", ""},       // saved as "x,"
      {"\nt(a,b)\nx,y,\n", "1 input line, the first at line 3", ""},    // saved as "x,y"
      {"\nt(a,b)\ns(x,y)\n", "1 input line, the first at line 3", ""},  // saved as "s(x,y"
      {"\xef\xbb\xbfp(X)<-t(X,Y)\r\n\r\nt(a,b)\r\nx,y\r\n", "", "p(X)<-t(X,Y)\n\nt(a,b)\nx,y\n"},
      {"\nt(a,b)\nx,y", "", "\nt(a,b)\nx,y\n"},
  };
  for (const auto& c : cases) {
    TempFile input("in_place_changes.txt", c.text);
    LoadedDatabase loaded(input);
    // Kept before saving so that the comparison below isolates what saving adds; the wording of
    // the load warnings is checked in other tests.
    const std::string warnings = loaded.errors.str();
    loaded.print_to_file(input.name());
    if (*c.refusal) {
      EXPECT_EQ(input.read(), c.text);
      EXPECT_EQ(loaded.errors.str(), warnings + input.name() +
                                         ": error: the output file is the input file, and saving would change the "
                                         "text of " +
                                         c.refusal +
                                         " (cells added, dropped or cut at ')', or text after a header's ')'): the "
                                         "file is left as it was; write the output to another file\n")
          << c.text;
      // The refusal counts as an error, so a run whose loading gave at most warnings still ends
      // with status 1.
      EXPECT_EQ(loaded.exit_status(), 1) << c.text;
    } else {
      EXPECT_EQ(input.read(), c.saved);
      EXPECT_EQ(loaded.errors.str(), "") << c.text;
      EXPECT_EQ(loaded.exit_status(), 0) << c.text;
    }
  }
}

TEST(Database, EveryStoredRowKnowsTheLineItWasReadFrom) {
  // Lines 5, 7 and 8 of t are skipped (an empty first cell), as is the header
  // of the table after it; u starts with a skipped line.
  TempFile input("row_lines.txt", "p(X)<-t(X)\n\nt(a)\n1\n,x\n2\n,y\n,z\n3\n,w\n\nbad\n\nu(b)\n,v\n4\n");
  TestSession run(input.name());
  run.fill_table();
  const InputFile& lines = run.session.input;
  ASSERT_EQ(lines.table_lines.size(), 2u);
  EXPECT_EQ(lines.table_lines[0].header, 3);
  EXPECT_EQ(lines.table_lines[1].header, 14);
  const std::vector<int> t_rows = {lines.row_line(0, 1), lines.row_line(0, 2), lines.row_line(0, 3)};
  EXPECT_EQ(t_rows, (std::vector<int>{4, 6, 9}));
  EXPECT_EQ(lines.row_line(1, 1), 16);
  // A skipped run after the last row is noted nowhere.
  EXPECT_EQ(lines.table_lines[0].gaps.size(), 2u);
}
