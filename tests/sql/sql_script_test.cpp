#include "sql/sql_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>

#include "run_in_sqlite.h"
#include "session_fixture.h"
#include "sql/sql_rule.h"
#include "temp_file.h"

namespace {

// The script of an input, written as `datalog --sql` writes it.
struct Translated {
  std::ostringstream script, console, errors;
  bool written;
  int status;
  Translated(const TempFile& input, SqlScriptOptions options = {}, RuleSemantics semantics = RuleSemantics::plain) {
    TestSession run(input.name());
    run.session.semantics = semantics;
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

// The output file a plain run of the input writes.
std::string run_output(const TempFile& input) {
  TestSession run(input.name());
  run.fill_table();
  run.evaluate_rules();
  const TempFile output("sql_run_output.txt", "");
  run.print_to_file(output.name());
  return output.read();
}

// What sqlite3 prints for the script and then for `queries`, as the lines
// an output file holds: each query prints its text and a line break.
std::string in_sqlite(const Translated& t, const std::string& queries = "") {
  return run_in_sqlite(t.script.str() + queries);
}

TEST(SqlScript, PrintsTheRunsOutputFileAndNamesTheTablesInItsCatalog) {
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  const TempFile input("sql_family.txt", "gp(X,Z)<-par(X,Y),par(Y,Z)\n\npar(x,y)\nann,bob\nbob,cid\ncid,dan\n");
  const Translated t(input);
  ASSERT_TRUE(t.written);
  EXPECT_EQ(t.status, 0);
  EXPECT_EQ(t.errors.str(), "");
  EXPECT_EQ(in_sqlite(t), run_output(input));
  // Names are data, never identifiers: the SQL tables are numbered.
  const std::string catalog =
      "SELECT * FROM datalog_tables ORDER BY table_position;\n"
      "SELECT * FROM datalog_columns ORDER BY table_position, column_position;\n";
  const std::string printed = in_sqlite(t, catalog);
  EXPECT_EQ(printed.substr(in_sqlite(t).size()),
            "1,par,datalog_t1,stored\n2,gp,datalog_t2,derived\n1,0,x\n1,1,y\n2,0,X\n2,1,Z\n");
}

TEST(SqlScript, RefusesWhatARunCannotOrderOrRead) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a(X)<-b(X)\nb(X)<-a(X)\n\nc(n)\n1\n", "in a cycle"},
      {"no arrow here\np(X)<-t(X)\n\nt(n)\n1\n", "rule line has no '<-'"},
  };
  // A refusal leaves no partial script: the text stays empty, written is false and the status is
  // 1.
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
  // Unlike a refusal, skipped rules still leave a script, but the status reports the errors.
  ASSERT_TRUE(t.written);
  EXPECT_EQ(t.status, 1);
  EXPECT_NE(t.errors.str().find("table 'missing' of body atom"), std::string::npos);
  EXPECT_NE(t.errors.str().find("has 3 terms but table 't' has 1 column"), std::string::npos);
  EXPECT_NE(t.errors.str().find("the head 'r(W)' names no column"), std::string::npos);
  // Only s(X)<-t(X) survives, with its single atom needing one working table. The skipped rules
  // use up no table number either, so s comes right after t as number 2.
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
  // Stored cells of the script's own hold no empty text: nothing guards them.
  EXPECT_FALSE(full.has("c0 = ''"));
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  // Rows of the engine's own may hold empty cells: the table ends at its
  // first empty first cell, for the atom and in the output.
  const std::string own_rows =
      "CREATE TABLE datalog_t1 (ord BIGINT, c0 TEXT, c1 TEXT);\n"
      "INSERT INTO datalog_t1 VALUES (1, '1', '2'), (2, '', '3'), (3, '4', '5');\n";
  EXPECT_EQ(run_in_sqlite(own_rows + rules.script.str()), "p(Y)<-t(X,Y)\n\nt(a,b)\n1,2\n\np(Y)\n2\n");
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

TEST(SqlScript, WhatTheScriptPrintsIsTheRunsOutputFile) {
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  const char* const inputs[] = {
      // A narrower result is padded, and adds only the rows p lacks: (1,'')
      // is there already, (3,'') is not.
      "p(X,Y)<-t(X,Y)\np(A)<-u(A)\n\nt(a,b)\n1,2\n1,\n\nu(a)\n1\n3\n",
      // t's second column has an empty cell: a working table led by it ends
      // there, and a join's right side must not match on it.
      "p(Y)<-t('k',Y)\nq(X)<-u(X),t(X,Y)\nr(Y)<-u(Y),t(Z,Y)\ns(Y)<-t(X,Y),t(Y,Z)\n\nt(a,b)\n1,\n2,3\n3,\n\nu(a)\n1\n",
      // Derived tables are sorted and hold each row once.
      "p(X)<-t(X,Y)\np(Y)<-t(X,Y)\n\nt(a,b)\n3,1\n1,2\n2,1\n",
  };
  for (const char* text : inputs) {
    const TempFile input("sql_prints.txt", text);
    const Translated t(input);
    ASSERT_TRUE(t.written) << text;
    EXPECT_EQ(in_sqlite(t), run_output(input)) << text;
  }
}

TEST(SqlScript, RefusesTextsThatSqlCannotHold) {
  // The length is passed because a string built from the pointer alone would stop at the NUL. The
  // 19 bytes end with it: 10 for the rule, 2 newlines, 4 for the header, a newline, x and the NUL.
  const TempFile nul("sql_nul.txt", std::string("p(X)<-t(X)\n\nt(a)\nx\0y\n", 19));
  const Translated t(nul);
  EXPECT_FALSE(t.written);
  EXPECT_NE(t.errors.str().find("holds a NUL byte"), std::string::npos);
  std::string wide = "p(X)<-t(X)\n\nt(";
  // One column more than allowed. With the script's own ord column, 1599 columns make 1600, the
  // most that a PostgreSQL table can have.
  for (int k = 0; k < kSqlMaxColumns + 1; ++k) wide += (k ? ",c" : "c") + std::to_string(k);
  const TempFile too_wide("sql_wide.txt", wide + ")\n1\n");
  const Translated w(too_wide);
  EXPECT_FALSE(w.written);
  EXPECT_NE(w.errors.str().find("has 1600 columns, more than an SQL table of the script holds (1599)"),
            std::string::npos);
}

TEST(SqlScript, ATextNoScriptCanHoldIsNamedAtTheLineOfItsRow) {
  // The lines skipped before the row (an empty first cell) count.
  const TempFile input("sql_line.txt", "p(X)<-u(X)\n\nt(a)\nok\n\nu(a)\n,x\n1\n,y\nb\xff\n");
  for (const char* dialect : {"portable", "duckdb"}) {
    SqlScriptOptions options;
    options.dialect = *sql_dialect_named(dialect);
    const Translated t(input, options);
    EXPECT_FALSE(t.written) << dialect;
    EXPECT_NE(t.errors.str().find(input.name() + ":10: error: text 'b"), std::string::npos) << t.errors.str();
  }
}

TEST(SqlScript, LongBodiesAreJoinedInStages) {
  std::string body;
  for (int k = 0; k < 20; ++k) body += (k ? ",t(X)" : "t(X)");
  const TempFile input("sql_long.txt", "p(X)<-" + body + "\n\nt(n)\n1\n2\n");
  const Translated t(input);
  ASSERT_TRUE(t.written);
  EXPECT_EQ(t.count("CREATE TEMP TABLE datalog_stage"), 2u);
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  EXPECT_EQ(in_sqlite(t), run_output(input));
}

}  // namespace

namespace {

// The most tables that the statements of one transaction of the script
// create or drop (those that start a line with the verb), and how many
// transactions it holds.
std::pair<size_t, size_t> tables_per_transaction(const std::string& script) {
  size_t most = 0;
  size_t count = 0;
  size_t transactions = 1;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (line == "COMMIT;") {
      ++transactions;
      count = 0;
    }
    if (line.starts_with("CREATE ") || line.starts_with("DROP ")) most = std::max(most, ++count);
  }
  return {most, transactions};
}

}  // namespace

TEST(SqlScript, ATransactionCreatesOrDropsAThousandTablesAtTheMost) {
  // 600 rules of 17 atoms each: a table of its own, two staged joins and
  // their drops, and at the end the table's sort, 4,800 tables created or
  // dropped in all, each rule's written in pieces as they are made.
  std::string rules;
  for (int k = 0; k < 600; ++k) {
    rules += "r";  // appended: g++ 12 warns falsely on "r" + std::to_string(k)
    rules += std::to_string(k);
    rules += "(X)<-e(X,Y)";
    for (int atom = 1; atom < 17; ++atom) rules += ",e(X,Y)";
    rules += "\n";
  }
  const TempFile input("sql_transactions.txt", rules + "\ne(a,b)\n1,2\n");
  const Translated t(input);
  ASSERT_TRUE(t.written);
  // The rules' statements, from the first table of a rule's result on.
  const std::string script = t.script.str();
  const auto [most, transactions] = tables_per_transaction(script.substr(script.find("CREATE TEMP TABLE")));
  EXPECT_LE(most, 1000u);
  EXPECT_GE(transactions, 5u);
  EXPECT_EQ(t.count("CREATE TEMP TABLE datalog_stage"), 1200u);
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  EXPECT_EQ(in_sqlite(t), run_output(input));
}

TEST(SqlScript, NoLineOfAFixpointBlockCreatesOrDropsATableForTheTransactionsCount) {
  // A non-linear closure: beyond WITH RECURSIVE, a fixpoint in PostgreSQL.
  const TempFile input("sql_fixpoint_lines.txt", "t(X,Y)<-e(X,Y)\nt(X,Z)<-t(X,Y),t(Y,Z)\n\ne(a,b)\n1,2\n2,3\n");
  const Translated t(input, {.dialect = SqlDialect::postgresql}, RuleSemantics::recursive);
  ASSERT_TRUE(t.written);
  const std::string script = t.script.str();
  const size_t begin = script.find("DO $datalog$\n");
  const size_t end = script.find("$datalog$;\n", begin);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string block = script.substr(begin, end - begin);
  EXPECT_NE(block.find("  CREATE TEMP TABLE datalog_delta1"), std::string::npos);
  EXPECT_EQ(tables_per_transaction(block).first, 0u);
}
