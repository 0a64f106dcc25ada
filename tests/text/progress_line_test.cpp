#include "text/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A progress line on a string, with a clock the test moves by hand and a
// count of how often the line looked at it.
struct Terminal {
  std::ostringstream screen;
  int64_t now = 1000;
  int clock_reads = 0;
  ProgressLine line;

  Terminal() {
    line.enable(
        screen,
        [this] {
          ++clock_reads;
          return now;
        },
        2000, 250);
  }
  // What was written since the last call.
  std::string written() {
    std::string text = screen.str();
    screen.str("");
    return text;
  }
};

}  // namespace

TEST(ProgressLine, ItIsDrawnOnlyOnceTheRunHasWorkedForTheDelay) {
  Terminal terminal;
  terminal.line.phase({.name = "evaluating rule", .step = 3, .steps = 10, .line = 5});
  terminal.now += 1999;
  terminal.line.phase({.name = "evaluating rule", .step = 4, .steps = 10, .line = 6});
  EXPECT_EQ(terminal.written(), "");
  terminal.now += 1;
  terminal.line.phase({.name = "evaluating rule", .step = 5, .steps = 10, .line = 7});
  EXPECT_EQ(terminal.written(), "\rdatalog: evaluating rule 5 of 10 (line 7), 2 s\x1b[K");
}

TEST(ProgressLine, ItIsRewrittenAtMostOnceAnInterval) {
  Terminal terminal;
  terminal.now += 5000;
  terminal.line.phase({.name = "loading the tables", .unit = {"row", "rows"}});
  EXPECT_EQ(terminal.written(), "\rdatalog: loading the tables: 0 rows, 5 s\x1b[K");
  terminal.now += 249;
  terminal.line.phase({.name = "sorting the derived tables"});
  EXPECT_EQ(terminal.written(), "");
  terminal.now += 1;
  terminal.line.phase(
      {.name = "fixpoint round", .step = 4, .line = 2, .unit = {"new row to join", "new rows to join"}});
  terminal.line.advance(1234);
  terminal.now += 250;
  terminal.line.phase({.name = "saving", .unit = {"row", "rows"}});
  EXPECT_EQ(terminal.written(),
            "\rdatalog: fixpoint round 4 (line 2): 0 new rows to join, 5 s\x1b[K"
            "\rdatalog: saving: 0 rows, 5 s\x1b[K");
}

TEST(ProgressLine, AdvancingLooksAtTheClockOnlyNowAndThen) {
  Terminal terminal;
  terminal.line.phase({.name = "loading the tables", .unit = {"row", "rows"}});
  terminal.now += 3000;
  const int reads_before = terminal.clock_reads;
  for (int row = 0; row < 10000; ++row) terminal.line.advance();
  // Once every 4096 rows: at the 4096th and the 8192nd.
  EXPECT_EQ(terminal.clock_reads - reads_before, 2);
  EXPECT_EQ(terminal.written(), "\rdatalog: loading the tables: 4096 rows, 3 s\x1b[K");
}

// The unit is singular for one and plural for any other amount, none too.
TEST(ProgressLine, TheUnitOfOneIsSingular) {
  Terminal terminal;
  terminal.now += 2000;
  terminal.line.phase({.name = "saving", .unit = {"row", "rows"}});
  EXPECT_EQ(terminal.written(), "\rdatalog: saving: 0 rows, 2 s\x1b[K");
  const auto advance_to_a_look = [&terminal](int64_t amount) {
    terminal.now += 250;
    // The 4096th call looks at the clock.
    for (int k = 1; k < 4096; ++k) terminal.line.advance(0);
    terminal.line.advance(amount);
    return terminal.written();
  };
  EXPECT_EQ(advance_to_a_look(1), "\rdatalog: saving: 1 row, 2 s\x1b[K");
  EXPECT_EQ(advance_to_a_look(1), "\rdatalog: saving: 2 rows, 2 s\x1b[K");
  terminal.line.phase({.name = "fixpoint round", .step = 2, .unit = {"new row to join", "new rows to join"}});
  EXPECT_EQ(advance_to_a_look(1), "\rdatalog: fixpoint round 2: 1 new row to join, 2 s\x1b[K");
}

TEST(ProgressLine, ClearingErasesADrawnLineOnly) {
  Terminal terminal;
  terminal.line.clear();
  EXPECT_EQ(terminal.written(), "");
  terminal.now += 2000;
  terminal.line.phase({.name = "saving"});
  terminal.written();
  terminal.line.clear();
  EXPECT_EQ(terminal.written(), "\r\x1b[K");
  terminal.line.clear();
  EXPECT_EQ(terminal.written(), "");
}

// Another writer that left its cursor within a line would have that text
// overwritten and erased.
TEST(ProgressLine, ItIsNotDrawnWithinAnotherWritersLine) {
  Terminal terminal;
  terminal.now += 2000;
  terminal.line.set_at_line_start(false);
  terminal.line.phase({.name = "saving"});
  EXPECT_EQ(terminal.written(), "");
  terminal.line.set_at_line_start(true);
  terminal.line.phase({.name = "saving"});
  EXPECT_EQ(terminal.written(), "\rdatalog: saving, 2 s\x1b[K");
}

TEST(ProgressLine, ALongPhaseIsCutToTheTerminalsWidth) {
  Terminal terminal;
  terminal.now += 2000;
  const std::string name(200, 'x');
  terminal.line.phase({.name = name.c_str()});
  const std::string drawn = terminal.written();
  EXPECT_EQ(drawn, "\rdatalog: " + std::string(79 - 9, 'x') + "\x1b[K");
}

TEST(ProgressLine, OffItWritesNothing) {
  std::ostringstream screen;
  ProgressLine line;
  EXPECT_FALSE(line.enabled());
  line.phase({.name = "saving"});
  for (int row = 0; row < 10000; ++row) line.advance();
  line.clear();
  EXPECT_EQ(screen.str(), "");
}
