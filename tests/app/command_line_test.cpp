#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/run.h"
#include "diagnostics/input_messages.h"
#include "temp_file.h"

namespace {

using Action = CommandLine::Action;

struct Case {
  std::vector<std::string> arguments;
  Action action;
  std::string input, output;
  bool quiet;
  std::vector<std::string> ignored;
  std::string problem;
  bool recursive = false;
};

}  // namespace

TEST(CommandLine, OptionsStandAnywhereBeforeTheirEnd) {
  const Case cases[] = {
      {{"in", "out"}, Action::run, "in", "out", false, {}, ""},
      {{"-q", "in", "out"}, Action::run, "in", "out", true, {}, ""},
      {{"in", "--quiet", "out"}, Action::run, "in", "out", true, {}, ""},
      {{"in", "out", "-q"}, Action::run, "in", "out", true, {}, ""},
      {{"-", "out"}, Action::run, "-", "out", false, {}, ""},
      {{"--", "-q", "-x"}, Action::run, "-q", "-x", false, {}, ""},
      {{"-q", "--", "--", "out"}, Action::run, "--", "out", true, {}, ""},
      {{"in", "out", "more", "-q", "args"}, Action::run, "in", "out", true, {"more", "args"}, ""},
      {{"--help"}, Action::help, "", "", false, {}, ""},
      {{"in", "out", "-h"}, Action::help, "in", "out", false, {}, ""},
      {{"--version", "--help"}, Action::help, "", "", false, {}, ""},
      {{"--version"}, Action::version, "", "", false, {}, ""},
      {{}, Action::usage_error, "", "", false, {}, "datalog: error: missing INPUT and OUTPUT"},
      {{"in"}, Action::usage_error, "in", "", false, {}, "datalog: error: missing OUTPUT"},
      {{"-q", "in"}, Action::usage_error, "in", "", true, {}, "datalog: error: missing OUTPUT"},
      {{"--", "--help"}, Action::usage_error, "--help", "", false, {}, "datalog: error: missing OUTPUT"},
      {{"-v", "my.txt"}, Action::usage_error, "my.txt", "", false, {}, "datalog: error: unknown option '-v'"},
      {{"in", "out", "--help", "-x", "-y"},
       Action::usage_error,
       "in",
       "out",
       false,
       {},
       "datalog: error: unknown option '-x'"},
      {{"--graph", "in"}, Action::graph, "in", "", false, {}, ""},
      {{"in", "-q", "--graph"}, Action::graph, "in", "", true, {}, ""},
      {{"--graph", "in", "out"},
       Action::usage_error,
       "in",
       "out",
       false,
       {},
       "datalog: error: --graph takes no OUTPUT: it writes to standard output"},
      {{"--graph"}, Action::usage_error, "", "", false, {}, "datalog: error: missing INPUT"},
      {{"in", "-"},
       Action::usage_error,
       "in",
       "-",
       false,
       {},
       "datalog: error: OUTPUT cannot be '-': standard output carries the console transcript"},
      {{"--recursive", "in", "out"}, Action::run, "in", "out", false, {}, "", true},
      {{"in", "-q", "out", "--recursive"}, Action::run, "in", "out", true, {}, "", true},
      {{"--graph", "--recursive", "in"}, Action::graph, "in", "", false, {}, "", true},
      {{"--", "--recursive", "out"}, Action::run, "--recursive", "out", false, {}, "", false},
  };
  for (const Case& c : cases) {
    const CommandLine command = read_command_line(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    EXPECT_EQ(command.action, c.action) << shown;
    EXPECT_EQ(command.input, c.input) << shown;
    EXPECT_EQ(command.output, c.output) << shown;
    EXPECT_EQ(command.quiet, c.quiet) << shown;
    EXPECT_EQ(command.ignored, c.ignored) << shown;
    EXPECT_EQ(command.problem, c.problem) << shown;
    EXPECT_EQ(command.recursive, c.recursive) << shown;
  }
}

TEST(CommandLine, TheScriptTakesADialectAndInputAlone) {
  struct SqlCase {
    std::vector<std::string> arguments;
    Action action;
    SqlDialect dialect;
    bool rules_only;
    std::string problem;
  };
  const SqlCase cases[] = {
      {{"--sql", "in"}, Action::sql, SqlDialect::portable, false, ""},
      {{"in", "--sql=postgresql"}, Action::sql, SqlDialect::postgresql, false, ""},
      {{"--sql=sqlite", "--sql-rules-only", "in"}, Action::sql, SqlDialect::sqlite, true, ""},
      {{"--sql-rules-only", "in"}, Action::sql, SqlDialect::portable, true, ""},
      {{"--sql-rules-only=postgresql", "in"}, Action::sql, SqlDialect::postgresql, true, ""},
      {{"--sql-rules-only=oracle", "in"},
       Action::usage_error,
       SqlDialect::portable,
       true,
       "datalog: error: unknown SQL dialect 'oracle'; the dialects are sqlite, postgresql and duckdb"},
      {{"--sql=duckdb", "--", "--sql"}, Action::sql, SqlDialect::duckdb, false, ""},
      {{"--sql", "in", "out"},
       Action::usage_error,
       SqlDialect::portable,
       false,
       "datalog: error: --sql takes no OUTPUT: it writes to standard output"},
      {{"--sql-rules-only", "in", "out"},
       Action::usage_error,
       SqlDialect::portable,
       true,
       "datalog: error: --sql-rules-only takes no OUTPUT: it writes to standard output"},
      {{"--sql", "postgresql", "in"},
       Action::usage_error,
       SqlDialect::portable,
       false,
       "datalog: error: --sql takes no OUTPUT: for the dialect 'postgresql', write --sql=postgresql"},
      {{"--sql"}, Action::usage_error, SqlDialect::portable, false, "datalog: error: missing INPUT"},
      {{"--sql", "--graph", "in"},
       Action::usage_error,
       SqlDialect::portable,
       false,
       "datalog: error: --graph and --sql cannot be combined: choose one"},
      {{"--sql=", "in"}, Action::usage_error, SqlDialect::portable, false, "datalog: error: unknown option '--sql='"},
      {{"--sql=oracle", "in"},
       Action::usage_error,
       SqlDialect::portable,
       false,
       "datalog: error: unknown SQL dialect 'oracle'; the dialects are sqlite, postgresql and duckdb"},
      {{"--sqlite", "in"},
       Action::usage_error,
       SqlDialect::portable,
       false,
       "datalog: error: unknown option '--sqlite'"},
  };
  for (const SqlCase& c : cases) {
    const CommandLine command = read_command_line(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    EXPECT_EQ(command.action, c.action) << shown;
    EXPECT_EQ(command.sql.dialect, c.dialect) << shown;
    EXPECT_EQ(command.sql.rules_only, c.rules_only) << shown;
    EXPECT_EQ(command.problem, c.problem) << shown;
  }
}

TEST(CommandLine, AnUnknownOptionNearAKnownOneNamesIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"--recursve", "; did you mean '--recursive'?"},
      {"-recursive", "; did you mean '--recursive'?"},
      {"--quite", "; did you mean '--quiet'?"},
      {"--verison", "; did you mean '--version'?"},
      {"--grahp", "; did you mean '--graph'?"},
      {"--sqll=postgresql", "; did you mean '--sql'?"},
      {"--sql-rule-only", "; did you mean '--sql-rules-only'?"},
      // Too far from every name, or a known name that lacks its value.
      {"--sqlite", ""},
      {"--sql=", ""},
      {"-v", ""},
      {"--xy", ""},
      {"---", ""},
      {"-=", ""},
  };
  for (const auto& [argument, hint] : cases) {
    const CommandLine command = read_command_line({argument, "in", "out"});
    EXPECT_EQ(command.action, Action::usage_error) << argument;
    EXPECT_EQ(command.problem, "datalog: error: unknown option '" + argument + "'" + hint) << argument;
  }
}

TEST(CommandLine, TheHelpNamesEveryOptionAndBothOperands) {
  const std::string help = help_text();
  for (const char* word : {"INPUT", "OUTPUT", "-h, --help", "--version", "-q, --quiet", "--recursive", "--graph",
                           "--sql[=DIALECT]", "--sql-rules-only", "\n  --  "}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(RunProgram, AQuietRunWritesNoTranscriptButItsDiagnosticsAndOutput) {
  TempFile input("quiet_in.txt", "p(X)<-t(X)\nbad\n\nt(a)\n1\n");
  TempFile output("quiet_out.txt", "");
  std::ostringstream console, errors;
  // The status is 1 because of the bad rule. The ignored argument is a warning that comes before
  // the input's diagnostics, and the closing count leaves it out: it says "1 error" alone.
  EXPECT_EQ(run_program({"-q", input.name(), output.name(), "extra"}, console, errors), 1);
  EXPECT_EQ(console.str(), "");
  EXPECT_EQ(errors.str(), "datalog: warning: arguments after OUTPUT are ignored: 'extra'\n" + input.name() +
                              ":2: error: rule line has no '<-'; the line is skipped\ndatalog: 1 error\n");
  // The bad rule line is kept in the saved rule section, and the derived table p follows the
  // loaded one.
  EXPECT_EQ(output.read(), "p(X)<-t(X)\nbad\n\nt(a)\n1\n\np(X)\n1\n");
}

TEST(RunProgram, AUsageErrorReadsAndWritesNothing) {
  TempFile input("usage_in.txt", "p(X)<-t(X)\n\nt(a)\n1\n");
  std::ostringstream console, errors;
  // The input is a valid file, so status 2 and the lack of any diagnostic about it come from the
  // arguments alone. OUTPUT is missing too, yet the unknown option is the problem that is told.
  EXPECT_EQ(run_program({"-v", input.name()}, console, errors), 2);
  EXPECT_EQ(console.str(), "");
  EXPECT_EQ(errors.str(), "datalog: error: unknown option '-v'\n" + message::usage() + "\nTry 'datalog --help'.\n");
  EXPECT_EQ(input.read(), "p(X)<-t(X)\n\nt(a)\n1\n");
}

TEST(RunProgram, TheConsolesFailureComesBeforeTheClosingCountAndIsCounted) {
  TempFile input("console_in.txt", "p(X)<-t(X),X>a\n\nt(a)\n1\n");
  TempFile output("console_out.txt", "");
  int finished = 0;
  ProcessStreams streams;
  streams.finish_console = [&] {
    ++finished;
    return std::string("datalog: error: the console failed");
  };
  std::ostringstream console, errors;
  EXPECT_EQ(run_program({input.name(), output.name()}, console, errors, AtExit::free_database, streams), 1);
  EXPECT_EQ(finished, 1);
  const std::string tail = "datalog: error: the console failed\ndatalog: 1 error, 1 warning\n";
  ASSERT_GE(errors.str().size(), tail.size());
  EXPECT_EQ(errors.str().substr(errors.str().size() - tail.size()), tail);
  // A view reports the failure once, in its own words.
  std::ostringstream picture, picture_errors;
  EXPECT_EQ(run_program({"--graph", input.name()}, picture, picture_errors, AtExit::free_database, streams), 1);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(picture_errors.str().find("the console failed"), std::string::npos);
  EXPECT_NE(picture_errors.str().find("cannot write the graph"), std::string::npos);
  // The help and a usage error have no closing count: the failure is told
  // alone, and fails the help.
  std::ostringstream help, help_errors;
  EXPECT_EQ(run_program({"--help"}, help, help_errors, AtExit::free_database, streams), 1);
  EXPECT_EQ(finished, 3);
  EXPECT_EQ(help_errors.str(), "datalog: error: the console failed\n");
  std::ostringstream usage, usage_errors;
  EXPECT_EQ(run_program({"-v"}, usage, usage_errors, AtExit::free_database, streams), 1);
  EXPECT_EQ(finished, 4);
  EXPECT_EQ(usage_errors.str(), "datalog: error: unknown option '-v'\n" + message::usage() +
                                    "\nTry 'datalog --help'.\ndatalog: error: the console failed\n");
}
