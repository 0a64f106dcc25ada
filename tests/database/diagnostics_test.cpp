#include "database/diagnostics.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct Reported {
  std::ostringstream console, errors;
  Diagnostics diagnostics{console, errors};
  Reported() { diagnostics.set_input("in.txt"); }
};

}  // namespace

TEST(Diagnostics, PlacesNameTheLineAndTheColumnWhenThereIsOne) {
  Reported reported;
  reported.diagnostics.warning(3, "w");
  reported.diagnostics.warning(3, 7, "v");
  // Column 0 means that there is no column: the place is printed as "in.txt:4:", like the form
  // without one.
  reported.diagnostics.error(4, 0, "e");
  reported.diagnostics.input_error("i");
  EXPECT_EQ(reported.errors.str(),
            "in.txt:3: warning: w\nin.txt:3:7: warning: v\nin.txt:4: error: e\nin.txt: error: i\n");
  EXPECT_TRUE(reported.diagnostics.failed());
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
    // The text so far is cut off below, so that the closing line is compared alone. It is empty
    // when nothing was reported.
    const std::string before = reported.errors.str();
    reported.diagnostics.report_counts();
    EXPECT_EQ(reported.errors.str().substr(before.size()), c.closing) << c.errors << " " << c.warnings;
    // Warnings by themselves do not make a run fail.
    EXPECT_EQ(reported.diagnostics.failed(), c.errors > 0);
  }
}

TEST(Diagnostics, ARepeatedFileErrorIsToldAndCountedOnce) {
  Reported reported;
  reported.diagnostics.file_error("in.txt", "cannot open input file", "No such file or directory");
  reported.diagnostics.file_error("in.txt", "cannot open input file", "No such file or directory");
  // The count follows what was told: the repeated error is neither printed nor counted, so the
  // closing line says 1.
  reported.diagnostics.report_counts();
  EXPECT_EQ(reported.errors.str(),
            "in.txt: error: cannot open input file: No such file or directory\ndatalog: 1 error\n");
}
