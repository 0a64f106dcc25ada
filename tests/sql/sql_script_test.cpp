#include "sql/sql_script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "session_fixture.h"
#include "sql/sql_rule.h"
#include "temp_file.h"

namespace {

// The script of an input, written as `datalog --sql` writes it.
struct Translated {
  std::ostringstream script, console, errors;
  bool written;
  int status;
  Translated(const TempFile& input, SqlScriptOptions options = {}) {
    TestSession run(input.name());
    run.fill_table();
    {
      const RuleSectionScope scope(run.session.diagnostics);
      run.fill_Graph();
      written = write_sql_script(run.db, run.session.input, run.program, run.session.diagnostics, options, script);
    }
    console << run.console.str();
    errors << run.errors.str();
    status = run.exit_status();
  }
  bool has(const std::string& text) const { return script.str().find(text) != std::string::npos; }
  size_t count(const std::string& text) const {
    size_t found = 0;
    for (size_t at = script.str().find(text); at != std::string::npos; at = script.str().find(text, at + 1)) ++found;
    return found;
  }
};

TEST(SqlScript, StoredTablesRulesAndOutputInThatOrder) {
  const TempFile input("sql_family.txt", "gp(X,Z)<-par(X,Y),par(Y,Z)\n\npar(x,y)\nann,bob\nbob,cid\n");
  const Translated t(input);
  ASSERT_TRUE(t.written);
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(t.errors.str(), "");
  const std::string script = t.script.str();
  const size_t rows = script.find("(1, 'ann', 'bob'),\n(2, 'bob', 'cid');");
  const size_t rule =
      script.find("INSERT INTO datalog_w2 (ord, c0, c1) SELECT ROW_NUMBER() OVER (ORDER BY w1.o, w2.o)");
  const size_t sort = script.find("SELECT ROW_NUMBER() OVER (ORDER BY c0, ord), c0, c1 FROM datalog_w2");
  const size_t output = script.find("SELECT 'gp(X,Z)<-par(X,Y),par(Y,Z)';\nSELECT '\npar(x,y)';");
  ASSERT_NE(rows, std::string::npos);
  ASSERT_NE(rule, std::string::npos);
  ASSERT_NE(sort, std::string::npos);
  ASSERT_NE(output, std::string::npos);
  EXPECT_LT(rows, rule);
  EXPECT_LT(rule, sort);
  EXPECT_LT(sort, output);
  // The join is on the shared variable, and names are data, never identifiers.
  EXPECT_TRUE(t.has("JOIN (SELECT s.ord AS o, s.c0 AS v0, s.c1 AS v1 FROM datalog_t1 AS s) AS w2 ON w1.v1 = w2.v0"));
  EXPECT_TRUE(t.has("INSERT INTO datalog_tables VALUES (2, 'gp', 'datalog_t2', 'derived');"));
  EXPECT_TRUE(t.has("INSERT INTO datalog_columns VALUES (1, 1, 'y');"));
}

TEST(SqlScript, RefusesWhatARunCannotOrderOrRead) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a(X)<-b(X)\nb(X)<-a(X)\n\nc(n)\n1\n", "in a cycle"},
      {"no arrow here\np(X)<-t(X)\n\nt(n)\n1\n", "rule line has no '<-'"},
  };
  for (const auto& [text, error] : cases) {
    const TempFile input("sql_refused.txt", text);
    const Translated t(input);
    EXPECT_FALSE(t.written) << text;
    EXPECT_EQ(t.script.str(), "") << text;
    EXPECT_EQ(t.status, 1) << text;
    EXPECT_NE(t.errors.str().find(error), std::string::npos) << t.errors.str();
  }
}

TEST(SqlScript, SkipsARuleAsARunDoesAndSaysWhy) {
  const TempFile input("sql_skip.txt", "p(X)<-missing(X)\nq(X)<-t(X,Y,Z)\nr(W)<-t(X)\ns(X)<-t(X)\n\nt(n)\n1\n");
  const Translated t(input);
  ASSERT_TRUE(t.written);
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.errors.str().find("table 'missing' of body atom"), std::string::npos);
  EXPECT_NE(t.errors.str().find("has 3 terms but table 't' has 1 column"), std::string::npos);
  EXPECT_NE(t.errors.str().find("the head 'r(W)' names no column"), std::string::npos);
  EXPECT_EQ(t.count("CREATE TEMP TABLE datalog_w"), 1u);
  EXPECT_TRUE(t.has("INSERT INTO datalog_tables VALUES (2, 's', 'datalog_t2', 'derived');"));
}

// One rule over a stored table of one row, for the tests of what a script
// leaves in the database.
const char kRuleOverOneRow[] = "p(Y)<-t(X,Y)\n\nt(a,b)\n1,2\n";

TEST(SqlScript, RulesOnlyLeavesOutTheStoredRowsAndAssumesEmptyCells) {
  const TempFile input("sql_rules_only.txt", kRuleOverOneRow);
  const Translated full(input);
  SqlScriptOptions options;
  options.rules_only = true;
  const Translated rules(input, options);
  ASSERT_TRUE(full.written && rules.written);
  EXPECT_TRUE(full.has("CREATE TABLE datalog_t1 "));
  EXPECT_FALSE(rules.has("CREATE TABLE datalog_t1 "));
  EXPECT_FALSE(rules.has("'1', '2'"));
  // Rows of the engine's own may hold empty cells: the table ends at the
  // first empty first cell, for the atom and in the output.
  EXPECT_FALSE(full.has("c0 = ''"));
  EXPECT_TRUE(rules.has("s.ord < COALESCE((SELECT MIN(x.ord) FROM datalog_t1 AS x WHERE x.c0 = '')"));
  EXPECT_TRUE(rules.has("FROM datalog_t1 WHERE c0 = ''"));
}

TEST(SqlScript, EveryScriptReplacesTheTablesItKeepsAndRulesOnlyNoStoredOne) {
  const TempFile input("sql_rerun.txt", kRuleOverOneRow);
  const Translated full(input);
  SqlScriptOptions options;
  options.rules_only = true;
  const Translated rules(input, options);
  ASSERT_TRUE(full.written && rules.written);
  // A table is dropped, when it is there, before it is created.
  const auto replaces = [](const Translated& t, const std::string& name) {
    const std::string text = t.script.str();
    const size_t drop = text.find("DROP TABLE IF EXISTS " + name + ";\n");
    return drop != std::string::npos && drop < text.find("CREATE TABLE " + name + " ");
  };
  for (const char* name : {"datalog_t1", "datalog_t2", "datalog_tables", "datalog_columns"}) {
    EXPECT_TRUE(replaces(full, name)) << name;
  }
  for (const char* name : {"datalog_t2", "datalog_tables", "datalog_columns"})
    EXPECT_TRUE(replaces(rules, name)) << name;
  EXPECT_FALSE(rules.has("TABLE datalog_t1 "));
  EXPECT_FALSE(rules.has("TABLE IF EXISTS datalog_t1;"));
  EXPECT_FALSE(rules.has("INTO datalog_t1 "));
}

TEST(SqlScript, MergesAddOnlyRowsTheTableLacksAndPadNarrowerResults) {
  const TempFile input("sql_merge.txt", "p(X,Y)<-t(X,Y)\np(A)<-u(A)\n\nt(a,b)\n1,2\n\nu(a)\n1\n");
  const Translated t(input);
  ASSERT_TRUE(t.written);
  EXPECT_NE(t.errors.str().find("yields 1 column but table 'p' has 2 columns"), std::string::npos);
  EXPECT_TRUE(
      t.has("r.c0, '' FROM datalog_result AS r LEFT JOIN datalog_w3 AS e ON e.c0 = r.c0 AND e.c1 = '' "
            "WHERE e.c0 IS NULL;"));
}

TEST(SqlScript, EmptyCellsBringTheCutsOfTheProgram) {
  // t's second column has an empty cell: a working table led by it ends
  // there, and a join's right side must not match on it; its first column
  // has none, so nothing guards it.
  const TempFile input("sql_cuts.txt",
                       "p(Y)<-t('k',Y)\nq(X)<-u(X),t(X,Y)\nr(Y)<-u(Y),t(Z,Y)\n\nt(a,b)\n1,\n2,3\n\nu(a)\n1\n");
  const Translated t(input);
  ASSERT_TRUE(t.written);
  EXPECT_TRUE(t.has("w1.o < COALESCE((SELECT MIN(y.o) FROM (SELECT s.ord AS o, s.c1 AS v0"));
  EXPECT_TRUE(t.has("ON w1.v0 = w2.v0;"));
  EXPECT_FALSE(t.has("w2.v0 <> ''"));
  EXPECT_TRUE(t.has("ON w1.v0 = w2.v1 AND w2.v1 <> '';"));
}

TEST(SqlScript, RefusesTextsThatSqlCannotHold) {
  const TempFile nul("sql_nul.txt", std::string("p(X)<-t(X)\n\nt(a)\nx\0y\n", 19));
  const Translated t(nul);
  EXPECT_FALSE(t.written);
  EXPECT_NE(t.errors.str().find("holds a NUL byte"), std::string::npos);
  std::string wide = "p(X)<-t(X)\n\nt(";
  for (int k = 0; k < kSqlMaxColumns + 1; ++k) wide += (k ? ",c" : "c") + std::to_string(k);
  const TempFile too_wide("sql_wide.txt", wide + ")\n1\n");
  const Translated w(too_wide);
  EXPECT_FALSE(w.written);
  EXPECT_NE(w.errors.str().find("has 1600 columns, more than an SQL table of the script holds (1599)"),
            std::string::npos);
}

TEST(SqlScript, LongBodiesAreJoinedInStages) {
  std::string body;
  for (int k = 0; k < 20; ++k) body += (k ? ",t(X)" : "t(X)");
  const TempFile input("sql_long.txt", "p(X)<-" + body + "\n\nt(n)\n1\n");
  const Translated t(input);
  ASSERT_TRUE(t.written);
  EXPECT_EQ(t.count("CREATE TEMP TABLE datalog_stage"), 2u);
  EXPECT_TRUE(t.has("FROM datalog_stage1 AS f1 JOIN"));
}

}  // namespace
