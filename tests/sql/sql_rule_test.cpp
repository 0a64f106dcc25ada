// One rule translated into SQL and run in sqlite3 over a few small tables:
// the rows the query gives, in its order, are the rows evaluating the rule
// gives. The checks read what the statements do, not how they are written.

#include "sql/sql_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cut_line.h"
#include "rules/rule_line.h"
#include "run_in_sqlite.h"
#include "session_fixture.h"
#include "temp_file.h"

namespace {

struct SqlTable {
  const char* header;
  std::vector<std::vector<std::string>> rows;
};

// The tables the rules read. g and h hold empty cells as the tables a rule
// derives may: g's second row has an empty first cell, where a reader that
// stops at one ends.
const std::vector<SqlTable> kTables = {
    {"e(a,b)", {{"1", "2"}, {"2", "3"}, {"3", "1"}, {"2", "2"}}},
    {"n(v)", {{"5"}, {"12"}, {"x"}}},
    {"g(k,v)", {{"1", ""}, {"", "9"}, {"2", "3"}}},
    {"h(a,b)", {{"1", ""}, {"2", "9"}}},
};

std::string headers_only() {
  std::string input;
  for (const SqlTable& table : kTables) input += std::string("\n") + table.header + "\n";
  return input;
}

// The lines of `text` without the rank before each line's first ",".
std::vector<std::string> cells_after_rank(const std::string& text) {
  std::vector<std::string> rows;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    const size_t comma = line.find(',');
    rows.push_back(comma == std::string::npos ? "?" + line : line.substr(comma + 1));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return rows;
}

struct Case {
  const char* rule;
  std::vector<std::string> rows;
};

class SqlRuleTranslation : public ::testing::Test {
 protected:
  SqlRuleTranslation() {
    run.fill_table();
    for (size_t k = 0; k < kTables.size(); ++k) add_relation(*run.db.get_tables()[k], kTables[k], k + 1);
  }

  // The rows of the rule's query in sqlite3, in their order, or the
  // failure as one row.
  std::vector<std::string> rows_of(const std::string& line, HeadProjection projection) {
    result = translate(line, projection);
    std::string script = tables_script + prelude() + "WITH r AS (" + select + ") SELECT * FROM r ORDER BY 1;\n";
    return cells_after_rank(run_in_sqlite(script + result.cleanup));
  }

  void expect_rows(const std::vector<Case>& cases, HeadProjection projection) {
    for (const Case& c : cases) EXPECT_EQ(rows_of(c.rule, projection), c.rows) << c.rule;
  }

  // The statements of the last translation's stages, as it wrote them.
  std::string prelude() const { return stage_statements; }
  // The SELECT of a rule's rows.
  std::string select_of(const std::string& line, HeadProjection projection) {
    translate(line, projection);
    return select;
  }

  // The rule's result; with `statements` false, its columns alone. The
  // statements written before the lead-in are the stages', the SELECT
  // follows it.
  SqlRuleResult translate(const std::string& line, HeadProjection projection, bool statements = true) {
    const RuleLines rule = cut_line(line);
    const PlanResult planned = plan_rule(run.db, rule[0], {.projection = projection}, run.session.diagnostics);
    if (!planned.plan) ADD_FAILURE() << line << " has no plan: " << run.errors.str();
    if (!planned.plan) return {};
    std::ostringstream written;
    SqlRuleResult got =
        translate_rule(*planned.plan, relations, SqlDialect::sqlite, stage, statements ? &written : nullptr, kLeadIn);
    const std::string text = written.str();
    const size_t lead_in = text.find(kLeadIn);
    if (statements && lead_in == std::string::npos) ADD_FAILURE() << line << " wrote no lead-in: " << text;
    stage_statements = text.substr(0, std::min(lead_in, text.size()));
    select = lead_in == std::string::npos ? "" : text.substr(lead_in + kLeadIn.size());
    return got;
  }

  TempFile input{"sql_rule.txt", headers_only()};
  TestSession run{input.name()};
  SqlRelations relations;
  std::string tables_script;
  SqlRuleResult result;
  std::string stage_statements;
  std::string select;
  int stage = 0;
  static constexpr std::string_view kLeadIn = "-- the rule's rows\n";

 private:
  void add_relation(const Table& table, const SqlTable& rows, size_t position) {
    SqlRelation relation{"datalog_t" + std::to_string(position), std::vector<bool>(rows.rows[0].size(), false)};
    tables_script += "CREATE TABLE " + relation.sql_table + " (ord BIGINT";
    for (size_t k = 0; k < relation.may_be_empty.size(); ++k) tables_script += ", c" + std::to_string(k) + " TEXT";
    tables_script += ");\n";
    for (size_t i = 0; i < rows.rows.size(); ++i) {
      tables_script += "INSERT INTO " + relation.sql_table + " VALUES (" + std::to_string(i + 1);
      for (size_t k = 0; k < rows.rows[i].size(); ++k) {
        tables_script += ", " + sql_literal(SqlDialect::sqlite, rows.rows[i][k]);
        if (rows.rows[i][k].empty()) relation.may_be_empty[k] = true;
      }
      tables_script += ");\n";
    }
    relations.add(&table, std::move(relation));
  }
};

}  // namespace

TEST_F(SqlRuleTranslation, GivesTheRowsOfARunInItsOrder) {
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  const std::vector<Case> cases = {
      {"p(X,Y)<-e(X,Y)", {"1,2", "2,3", "3,1", "2,2"}},
      // Joined left to right: the left row's order first, then the right's.
      {"p(X,Z)<-e(X,Y),e(Y,Z)", {"1,3", "1,2", "2,1", "3,2", "2,3", "2,2"}},
      // The head keeps the columns whose names it contains, in body order.
      {"p(Z,X)<-e(X,Y),e(Y,Z)", {"1,3", "1,2", "2,1", "3,2", "2,3", "2,2"}},
      {"p(X)<-e(X,2)", {"1", "2"}},
      {"p(Y)<-e(3,Y)", {"1"}},
      // No shared variable: the product.
      {"p(X,V)<-e(X,3),n(V)", {"2,5", "2,12", "2,x"}},
      // A comparison reads the cell as an integer: "x" reads 0.
      {"p(X,Y)<-e(X,Y),X>1", {"2,3", "3,1", "2,2"}},
      {"p(V)<-n(V),V<10", {"5", "x"}},
      {"p(V)<-n(V),V>=12", {"12"}},
      // A binding adds a column of one value; a comparison after it filters it.
      {"p(X,Z)<-e(X,Y),Z=7", {"1,7", "2,7", "3,7", "2,7"}},
      {"p(X,Z)<-e(X,Y),Z=7,Z<5", {}},
      {"p(Z)<-Z=4", {"4"}},
      // An atom of constants only tests that its table holds such a row.
      {"p(V)<-e(1,2),n(V)", {"5", "12", "x"}},
      {"p(V)<-e(1,3),n(V)", {}},
      // Two columns of one name in a plain run are not compared.
      {"p(X)<-e(X,X)", {"1,2", "2,3", "3,1", "2,2"}},
  };
  expect_rows(cases, HeadProjection::by_head_text);
  EXPECT_EQ(run.errors.str().find("error"), std::string::npos) << run.errors.str();
}

TEST_F(SqlRuleTranslation, EmptyCellsEndTheTablesWhereARunStops) {
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  const std::vector<Case> cases = {
      // An atom's rows end at its source's first empty first cell, on
      // either side of a join or a product...
      {"p(K)<-g(K,V)", {"1"}},
      {"p(V)<-g(K,V)", {""}},
      {"p(X,K)<-e(X,3),g(K,V)", {"2,1"}},
      {"p(X,V)<-e(X,Y),g(Y,V)", {"3,"}},
      // ...and an empty cell joins nothing.
      {"p(X,K)<-h(X,Y),g(K,Y)", {}},
      // A working table led by a column with empty cells ends at its first
      // empty one among the rows its constants select.
      {"p(Y)<-h(1,Y)", {}},
      {"p(Y)<-h(2,Y)", {"9"}},
      {"p(Y)<-h(X,Y)", {"", "9"}},
      {"p(X,Y)<-n(X),h(1,Y)", {}},
      {"p(X,Y)<-n(X),h(2,Y)", {"5,9", "12,9", "x,9"}},
  };
  expect_rows(cases, HeadProjection::by_head_text);
}

TEST_F(SqlRuleTranslation, TheFormsOfRecursiveRules) {
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  const std::vector<Case> cases = {
      // A variable twice in one atom: the rows whose two cells are equal.
      {"p(X)<-e(X,X)", {"2"}},
      {"p(X,Y)<-e(X,Y),X<Y", {"1,2", "2,3"}},
      {"p(X,Y)<-e(X,Y),X!=Y", {"1,2", "2,3", "3,1"}},
      {"p(X)<-e(X,Y),!e(Y,X)", {"1", "2", "3"}},
      {"p(X)<-e(X,_),!n(X)", {"1", "2", "3", "2"}},
      {"p(X,\"yes\")<-e(X,3)", {"2,yes"}},
  };
  expect_rows(cases, HeadProjection::by_head_variables);
  EXPECT_EQ(run.errors.str().find("error"), std::string::npos) << run.errors.str();
}

TEST_F(SqlRuleTranslation, LongBodiesAreJoinedInStagesThatAreDroppedAfter) {
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  std::string rule = "p(X,V)<-";
  for (int k = 0; k < 20; ++k) rule += "e(X,Y),";
  const std::vector<std::string> rows = rows_of(rule + "n(V)", HeadProjection::by_head_text);
  EXPECT_EQ(rows, (std::vector<std::string>{"1,5", "1,12", "1,x", "2,5", "2,12", "2,x", "3,5", "3,12", "3,x", "2,5",
                                            "2,12", "2,x"}));
  // The stages are temporary tables, numbered across rules, and none is
  // left once the rule is done.
  EXPECT_GT(stage, 1);
  const std::string after = run_in_sqlite(tables_script + prelude() + result.cleanup +
                                          "SELECT name FROM sqlite_temp_master WHERE type = 'table';\n");
  EXPECT_EQ(after, "");
  const int stages = stage;
  rows_of(rule + "n(V)", HeadProjection::by_head_text);
  EXPECT_EQ(stage, 2 * stages);
}

TEST_F(SqlRuleTranslation, TheResultNamesItsColumnsAndWhereTheyMayBeEmpty) {
  struct Expected {
    const char* rule;
    std::vector<std::string> columns;
    std::vector<bool> may_be_empty;
  };
  const Expected cases[] = {
      {"p(X,Z)<-e(X,Y),e(Y,Z)", {"X", "Z"}, {false, false}},
      {"p(X,V)<-e(X,Y),g(Y,V)", {"X", "V"}, {false, true}},
      {"p(K,W)<-g(K,V),W=3", {"K", "W"}, {true, false}},
  };
  for (const Expected& c : cases) {
    const SqlRuleResult got = translate(c.rule, HeadProjection::by_head_text);
    EXPECT_EQ(got.columns, c.columns) << c.rule;
    EXPECT_EQ(got.may_be_empty, c.may_be_empty) << c.rule;
  }
}

TEST_F(SqlRuleTranslation, TheColumnsAloneAreThoseOfTheStatements) {
  // Rules of every form the joins take: products, joins, bindings, long
  // bodies in stages, atoms of constants only, empty cells, and the forms
  // that act after the joins.
  std::string long_body = "p(X,V)<-";
  for (int k = 0; k < 20; ++k) long_body += "e(X,Y),";
  long_body += "n(V)";
  const std::pair<std::string, HeadProjection> cases[] = {
      {"p(X,Z)<-e(X,Y),e(Y,Z)", HeadProjection::by_head_text},
      {"p(X,V)<-e(X,Y),g(Y,V),W=3,X>1", HeadProjection::by_head_text},
      {"p(K,W)<-g(K,V),W=3,e(1,2)", HeadProjection::by_head_text},
      {"p(A,B)<-h(A,B),g(B,A),n(V)", HeadProjection::by_head_text},
      {long_body, HeadProjection::by_head_text},
      {"p(X,Y)<-e(X,Y),!e(Y,X),X<Y", HeadProjection::by_head_variables},
      {"p(X,1)<-e(X,Y),g(X,W),!h(W,Y)", HeadProjection::by_head_variables},
  };
  for (const auto& [rule, projection] : cases) {
    const int first_stage = stage;
    const SqlRuleResult full = translate(rule, projection);
    const bool staged = !prelude().empty();
    const std::string full_select = select;
    stage = first_stage;
    const SqlRuleResult columns = translate(rule, projection, false);
    EXPECT_EQ(full_select.rfind("SELECT ", 0), 0u) << rule;
    EXPECT_EQ(columns.columns, full.columns) << rule;
    EXPECT_EQ(columns.may_be_empty, full.may_be_empty) << rule;
    // The same stages, numbered alike, and no statement of them.
    EXPECT_EQ(columns.stages, full.stages) << rule;
    EXPECT_EQ(columns.cleanup, full.cleanup) << rule;
    EXPECT_EQ(staged, full.stages > 0) << rule;
    EXPECT_TRUE(prelude().empty() && select.empty()) << rule;
  }
}

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST_F(SqlRuleTranslation, EachComparedColumnIsReadAsAnIntegerOnce) {
  // Each case: a rule, and how often each column of e (a, b) is compared in
  // its atoms; the query reads each compared cell once, whatever the count.
  struct Reading {
    const char* rule;
    std::vector<size_t> comparisons;
  };
  const Reading cases[] = {
      {"p(X)<-e(X,Y),X>0,X<3,X>=1,X<=2,X>1", {5, 0}},
      {"p(X)<-e(X,Y),X>0,Y<3,X<3,Y>0", {2, 2}},
      // X is e's first column in one atom and its second in the other.
      {"p(X)<-e(X,Y),e(Y,X),X>1,X<3", {2, 2}},
  };
  for (const Reading& c : cases) {
    const std::string select = select_of(c.rule, HeadProjection::by_head_text);
    for (size_t k = 0; k < c.comparisons.size(); ++k) {
      const std::string reading = sql_integer_reading(SqlDialect::sqlite, "s.c" + std::to_string(k));
      EXPECT_EQ(occurrences(select, reading), c.comparisons[k] ? 1u : 0u) << c.rule << " column " << k;
    }
    size_t compared = 0;
    for (const char* op : {" > ", " < ", " >= ", " <= "}) compared += occurrences(select, op);
    EXPECT_EQ(compared, c.comparisons[0] + c.comparisons[1]) << c.rule;
  }
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  // A cell that is no integer reads as 0.
  expect_rows({{"p(X)<-e(X,Y),X>0,X<3,X>=1,X<=2,X>1", {"2", "2"}},
               {"p(X)<-e(X,Y),X>0,Y<3,X<3,Y>0", {"1", "2"}},
               {"p(X)<-e(X,Y),e(Y,X),X>1,X<3", {"2"}},
               {"p(V)<-n(V),V<6,V>-1", {"5", "x"}}},
              HeadProjection::by_head_text);
}

TEST_F(SqlRuleTranslation, AComparisonRepeatedOnAColumnFiltersItOnce) {
  // Each pair: a body with repeated comparisons, and the same body with
  // each kept once, in the order of its first occurrence.
  const std::pair<const char*, const char*> cases[] = {
      {"p(X)<-e(X,Y),X>1,X>1,X<3,X>1", "p(X)<-e(X,Y),X>1,X<3"},
      {"p(X)<-e(X,Y),e(Y,X),X>1,Y<3,X>1,Y<3", "p(X)<-e(X,Y),e(Y,X),X>1,Y<3"},
      {"p(X,W)<-e(X,Y),W=2,W>1,W>1", "p(X,W)<-e(X,Y),W=2,W>1"},
  };
  for (const auto& [repeated, once] : cases) {
    EXPECT_EQ(select_of(repeated, HeadProjection::by_head_text), select_of(once, HeadProjection::by_head_text))
        << repeated;
  }
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  expect_rows({{"p(X)<-e(X,Y),X>1,X>1,X<3,X>1", {"2", "2"}}, {"p(X,W)<-e(X,Y),W=2,W>2,W>2", {}}},
              HeadProjection::by_head_text);
}

TEST_F(SqlRuleTranslation, ComparisonsAndBindingsReachTheirOwnWorkingTables) {
  if (!sqlite3_installed()) GTEST_SKIP() << "sqlite3 is not installed";
  std::string staged = "p(X)<-";
  for (int k = 0; k < 12; ++k) staged += "e(X,Y),";
  staged += "X>2";
  expect_rows(
      {
          // An atom of constants adds no working table; the
          // comparisons, written against body order, still filter
          // the atoms that hold their column.
          {"p(X,V)<-e(1,2),e(X,Y),n(V),V<10,X>1", {"2,5", "2,x", "3,5", "3,x", "2,5", "2,x"}},
          {"p(X,V)<-n(V),e(1,2),e(X,Y),X>1,V>6", {"12,2", "12,3", "12,2"}},
          // Each binding is tested by the comparisons on its own column.
          {"p(X,Z,W)<-e(X,3),Z=1,W=9,W>5", {"2,1,9"}},
          {"p(X,Z,W)<-e(X,3),Z=1,W=9,Z>5", {}},
          {"p(X,Z,W)<-e(X,3),Z=7,W=2,Z<8,W>1", {"2,7,2"}},
          // The tightest later comparison of each operator decides,
          // wherever it stands among the looser ones.
          {"p(X,Z,W)<-e(X,3),Z=1,W=9,W<20,W<5", {}},
          {"p(X,Z,W)<-e(X,3),Z=1,W=9,W<5,W<20", {}},
          {"p(X,Z,W)<-e(X,3),Z=1,W=9,W>8,W>9,W>2", {}},
          {"p(X,Z,W)<-e(X,3),Z=1,W=9,W>=9,W<=9,W>8,W<10", {"2,1,9"}},
          {"p(X,W,Z)<-e(X,3),W=9,Z=1,W>-3,Z>=2,W<10", {}},
          // A comparison before its column's binding tests nothing.
          {"p(X,Z,W)<-e(X,3),Z>5,Z=1,W=9", {"2,1,9"}},
          // A comparison filters every atom of a body joined in stages.
          {staged.c_str(), {"3"}},
      },
      HeadProjection::by_head_text);
}
