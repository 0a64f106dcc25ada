#include "evaluation/rule_evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include "cut_line.h"
#include "diagnostics/evaluation_messages.h"
#include "session_fixture.h"
#include "table_text.h"
#include "temp_file.h"

namespace {

class Evaluation : public ::testing::Test {
 protected:
  void load(const std::string& tables) {
    input = std::make_unique<TempFile>("evaluation.txt", "\n" + tables);
    run.fill_table();
  }
  std::optional<Table> evaluate(const std::string& line) {
    console.str("");
    return evaluate_rule(db, cut_line(line)[0], console, run.session.diagnostics);
  }

  // The session reads the input that load() writes.
  TestSession run{TempFile::path_of("evaluation.txt")};
  std::ostringstream& console = run.console;
  std::ostringstream& errors = run.errors;
  Database& db = run.db;
  std::unique_ptr<TempFile> input;
};

}  // namespace

TEST_F(Evaluation, WorkedExampleJoinsFiltersProjectsAndPrints) {
  load("q(A,B)\n1,2\n5,2\n7,9\n\nr(M,N)\n2,a\n9,b\n");
  const std::optional<Table> p = evaluate("p(X,Y)<-q(X,Z),r(Z,Y),X>3");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->get_name(), "p");
  EXPECT_EQ(rows_of(*p), (std::vector<std::string>{"X,Y", "5,a", "7,b"}));
  EXPECT_EQ(console.str(),
            "\n ############   Kesz a p tabla\t################ \n\n"
            "A tabla neve: p\nX\tY\t\n5\ta\t\n7\tb\t\n"
            "\n ############  ---------------\t################ \n");
  EXPECT_EQ(db.get_tables().size(), 2u);  // the result is not stored by the evaluation
}

namespace {

// Rules over q(a,b) = {1,'a'; 2,x; 3,3; -4,y} and n(v) = {5; 9}, each with the
// rows of its result, header first.
struct RuleRows {
  const char* rule;
  std::vector<std::string> rows;
};

class EvaluationOfSmallTables : public Evaluation {
 protected:
  void SetUp() override { load("q(a,b)\n1,'a'\n2,x\n3,3\n-4,y\n\nn(v)\n5\n9\n"); }
  void expect_rows(const std::vector<RuleRows>& cases) {
    for (const RuleRows& c : cases) {
      const std::optional<Table> result = evaluate(c.rule);
      ASSERT_TRUE(result) << c.rule;
      EXPECT_EQ(rows_of(*result), c.rows) << c.rule;
    }
    EXPECT_EQ(errors.str(), "");
  }
};

}  // namespace

// A quoted text or a number other than 0 is a constant; 0 reads as a
// variable, a repeated variable is no equality, and missing terms are no
// columns.
TEST_F(EvaluationOfSmallTables, ConstantsSelectAndVariablesNameColumns) {
  expect_rows({
      {"t(X)<-q(X,'a')", {"X", "1"}},
      {"t(X)<-q(X,0)", {"X", "1", "2", "3", "-4"}},
      {"t(X)<-q(X,X)", {"X,X", "1,'a'", "2,x", "3,3", "-4,y"}},
  });
}

// An atom with fewer terms than its table has columns reads the first
// columns only, and is told of.
TEST_F(EvaluationOfSmallTables, FewerTermsReadTheFirstColumnsWithAWarning) {
  const std::optional<Table> result = evaluate("t(X)<-q(X)");
  ASSERT_TRUE(result);
  EXPECT_EQ(rows_of(*result), (std::vector<std::string>{"X", "1", "2", "3", "-4"}));
  EXPECT_EQ(errors.str(), input->name() + ":1:7: warning: " + message::fewer_terms("q(X)", 1, "q", 2) + "\n");
}

// The head keeps every column whose name its text contains, in the body's
// order.
TEST_F(EvaluationOfSmallTables, TheHeadKeepsColumnsByItsText) {
  expect_rows({
      {"pX(Y)<-q(X,Y),X>2", {"X,Y", "3,3"}},
      {"p(XY)<-q(X,Y),X<0", {"X,Y", "-4,y"}},
      {"p(Y,X)<-q(X,Y),X<=1", {"X,Y", "1,'a'", "-4,y"}},
  });
}

// A binding adds a one-row table, which later comparisons filter and earlier
// ones do not; a binding to a value that reads as 0 adds nothing.
TEST_F(EvaluationOfSmallTables, BindingsAddOneRowTables) {
  expect_rows({
      {"p(X)<-X=5", {"X", "5"}},
      {"p(X,Y)<-n(X),Y=5", {"X,Y", "5,5", "9,5"}},
      {"p(X)<-X=5,X>3", {"X", "5"}},
      {"p(X)<-X=5,X>7", {"X"}},
      {"p(X)<-X>7,X=5", {"X", "5"}},
      {"p(X,Y)<-X=5,Y=6", {"X,Y", "5,6"}},
      {"p(X)<-n(X),X=Y,X=0", {"X", "5", "9"}},
  });
}

// The atoms' tables are joined first, then the bindings' in body order; each
// binding is filtered by the comparisons after it on its column, which may
// leave it no row. A long body gives what its short form does.
TEST_F(EvaluationOfSmallTables, BindingsJoinAfterTheAtomsEachFilteredByTheComparisonsAfterIt) {
  std::string repeated = "p(X)<-n(X)";
  for (int k = 0; k < 3000; ++k) repeated += ",X=9";
  expect_rows({
      {"p(X,Y)<-X=5,Y=6,X>4,Y=7,Y>6", {"X,Y"}},
      {"p(X,Y)<-X=5,Y=7,X<3,Y=7", {"X,Y"}},
      {"p(X,Y)<-X=5,X<3,Y=7", {"X,Y"}},
      {"p(X,Y)<-X<3,X=5,Y=7", {"X,Y", "5,7"}},
      {"p(X,Y)<-Y=7,n(X),Y>6,X=9", {"X,Y", "9,7"}},
      {"p(X,Y)<-Y=7,n(X),Y>7,X=9", {"X,Y"}},
      {repeated.c_str(), {"X", "9"}},
      {(repeated + ",X>9").c_str(), {"X"}},
  });
}

// A comparison filters the tables gathered before it, by the column it names;
// one that names no column filters nothing.
TEST_F(EvaluationOfSmallTables, ComparisonsFilterTheColumnTheyName) {
  expect_rows({
      {"p(X)<-n(X),X>Y", {"X", "5", "9"}},
      {"p(X)<-n(X),Z>3", {"X", "5", "9"}},
      {"p(X)<-X>=9,n(X)", {"X", "9"}},
  });
}

// Atoms that share no column make a product; an atom of constants only is a
// test of its table that keeps every row or none.
TEST_F(EvaluationOfSmallTables, ProductsAndAtomsOfConstantsOnly) {
  expect_rows({
      {"p(X,Z)<-n(X),q(Z,Y)", {"X,Z", "5,1", "5,2", "5,3", "5,-4", "9,1", "9,2", "9,3", "9,-4"}},
      {"p(X)<-n(X),q(3,3)", {"X", "5", "9"}},
      {"p(X)<-n(X),q(3,4)", {"X"}},
  });
}

TEST_F(Evaluation, RulesThatCannotBeEvaluatedAreReportedAndYieldNothing) {
  load("q(a,b)\n1,x\n");
  const char* bad_rules[] = {"p(X)<-missing(X)", "p(X)<-q(X,Y,Z)", "p(X)<-X>3", "p(W)<-q(X)", "p(X)<-q('1')"};
  for (const char* rule : bad_rules) {
    errors.str("");
    EXPECT_FALSE(evaluate(rule)) << rule;
    EXPECT_EQ(console.str(), "") << rule;
    // Line 1, and the column of the atom where the error is about one.
    EXPECT_EQ(errors.str().rfind(input->name() + ":1", 0), 0u) << rule;
    EXPECT_NE(errors.str().find(": error: "), std::string::npos) << rule;
  }
  EXPECT_EQ(run.exit_status(), 1);
}

TEST_F(Evaluation, AnItemWithoutOperatorPrintsItsMessage) {
  load("q(a)\n1\n");
  ASSERT_TRUE(evaluate("p(X)<-q(X),junk"));
  EXPECT_EQ(console.str().rfind("\n!!!!!!!!!!!!!!!!!!!!  MASODIK MENETEL BAJ VAN  !!!!!!!!!!!!!!!!\n", 0), 0u);
}

TEST_F(Evaluation, ComparisonsTestEveryRowOfAWorkingTableHiddenOnesIncluded) {
  // q(1,Y) has the column Y first, so its empty cell hides the row 7 behind it
  // until a comparison drops that row.
  load("q(k,v)\n1,5\n1,\n1,7\n\nn(v)\n5\n9\n");
  struct Case {
    const char* rule;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"p(Y)<-q(1,Y)", {"Y", "5"}},
      {"p(Y)<-q(1,Y),Y>0", {"Y", "5", "7"}},
      {"p(Y)<-q(1,Y),Y>=0", {"Y", "5"}},
      {"p(Y)<-q(1,Y),Y>=0,Y>6", {"Y", "7"}},
      {"p(Y)<-q(1,Y),Y<6", {"Y", "5"}},
      {"p(X)<-n(X),X>0,n(X),X>6,X<=9", {"X", "9"}},
      {"p(X)<-n(X),X>4,X<9", {"X", "5"}},
      {"p(X)<-X=5,X>3,X<4", {"X"}},
      {"p(X,Y)<-n(X),X>4,Y=5,Y<6,X<9", {"X,Y", "5,5"}},
      {"p(X,Y)<-n(X),Y=5,X<9,Y>5", {"X,Y"}},
  };
  for (const Case& c : cases) {
    const std::optional<Table> result = evaluate(c.rule);
    ASSERT_TRUE(result) << c.rule;
    EXPECT_EQ(result->get_name(), "p") << c.rule;
    EXPECT_EQ(rows_of(*result), c.rows) << c.rule;
  }
  EXPECT_EQ(errors.str(), "");
}

TEST_F(Evaluation, ChainsOfJoinsKeepWhatTheHeadAndLaterAtomsName) {
  // Each join drops the columns no later atom and no head names; the rows
  // and the order stay those of the full joins.
  load("q(a,b)\n1,2\n5,2\n7,9\n\nr(b,c)\n2,x\n9,y\n2,z\n\ns(c,d)\nx,10\nz,20\nz,30\ny,40\n10,x\n");
  struct Case {
    const char* rule;
    std::vector<std::string> rows;
  };
  const std::vector<std::string> x_and_w = {"X,W", "1,10", "1,20", "1,30", "5,10", "5,20", "5,30", "7,40"};
  const Case cases[] = {
      {"p(X,W)<-q(X,Y),r(Y,Z),s(Z,W)", x_and_w},
      {"p(W,X)<-q(X,Y),r(Y,Z),s(Z,W)", x_and_w},
      {"p(XW)<-q(X,Y),r(Y,Z),s(Z,W)", x_and_w},
      {"p(Z)<-q(X,Y),r(Y,Z),s(Z,W)", {"Z", "x", "z", "z", "x", "z", "z", "y"}},
      {"p(Y)<-q(X,Y),r(Y,Z),s(Z,W),W>15", {"Y", "2", "2", "2", "2", "9"}},
      {"p(X,W)<-q(X,Y),r(Y,Z),s(Z,V),s(V,W)", {"X,W", "1,x", "5,x"}},
      {"p(X,W)<-q(X,Y),r(Y,Z),s(Z,W),s(Z,V),s(V,W)", {"X,W"}},
  };
  for (const Case& c : cases) {
    const std::optional<Table> result = evaluate(c.rule);
    ASSERT_TRUE(result) << c.rule;
    EXPECT_EQ(rows_of(*result), c.rows) << c.rule;
  }
  EXPECT_FALSE(evaluate("p(Q)<-q(X,Y),r(Y,Z),s(Z,W)"));
  EXPECT_NE(errors.str().find("names no column"), std::string::npos);
}

namespace {

// The standard reading of --recursive over e(a,b) = {a,b; c,c; b,10; 10,9},
// s(a) = {a} and g(a,b,c) = {a,b,c; a,d,d}.
class StandardReading : public Evaluation {
 protected:
  void SetUp() override { load("e(a,b)\na,b\nc,c\nb,10\n10,9\n\ns(a)\na\n\ng(a,b,c)\na,b,c\na,d,d\n"); }
  std::optional<Table> evaluate_standard(const std::string& line) {
    return evaluate_rule(db, cut_line(line)[0], console, run.session.diagnostics, nullptr,
                         HeadProjection::by_head_variables);
  }
};

}  // namespace

TEST_F(StandardReading, EachFormGivesTheStandardAnswer) {
  const RuleRows cases[] = {
      // A variable twice in one atom is one variable; "_" joins nothing.
      {"loop(X)<-e(X,X)", {"X", "c"}},
      {"p(X,Y)<-g(X,Y,Y)", {"X,Y", "a,d"}},
      {"us(X)<-e(X,_),e(_,X)", {"X", "c", "b", "10"}},
      {"p(X)<-s(X),g(_,_,_)", {"X", "a"}},
      // Comparisons of two terms: texts for = and !=, integers when both
      // are, else bytes; a constant may stand on either side.
      {"p(X,Y)<-e(X,Y),X!=Y", {"X,Y", "a,b", "b,10", "10,9"}},
      {"p(X,Y)<-e(X,Y),X<Y", {"X,Y", "a,b"}},
      {"p(X,Y)<-e(X,Y),Y<X", {"X,Y", "b,10", "10,9"}},
      {"p(X,Y)<-e(X,Y),X>=Y", {"X,Y", "c,c", "b,10", "10,9"}},
      {"p(X)<-e(X,Y),X=Y", {"X", "c"}},
      {"p(X)<-e(X,Y),X!=\"c\"", {"X", "a", "b", "10"}},
      {"p(X)<-e(X,Y),\"b\"<Y", {"X", "c"}},
      {"p(X)<-e(X,Y),X!=10", {"X", "a", "c", "b"}},
      // A test against a number reads the cell as an integer, as in a plain
      // run ("b" reads as 0); a number on the left is a term.
      {"p(X)<-e(X,Y),Y!=0,Y<=10", {"X", "a", "c", "b", "10"}},
      {"p(X)<-e(X,Y),Y>=9", {"X", "b", "10"}},
      {"p(X)<-e(X,Y),10<=Y", {"X", "a", "c", "b"}},
      // Double-quoted constants lose their quotes; single-quoted ones keep
      // them.
      {"p(X)<-e(X,\"c\")", {"X", "c"}},
      {"p(X)<-e(X,'c')", {"X"}},
      {"p(X)<-s(Y),X=\"new\"", {"X", "new"}},
      {"p(X)<-e(X,Y),Y=\"10\"", {"X", "b"}},
      // Constants in the head, columns named by their position; an equality
      // with a variable that has no value gives it one.
      {"p(X,\"yes\",7)<-s(X)", {"X,2,3", "a,yes,7"}},
      {"p(\"k\")<-s(X)", {"1", "k"}},
      {"p(\"k\",1)<-e(_,_),!s(\"b\")", {"1,2", "k,1"}},
      {"p(\"k\")<-e(X,Y),e(Y,Z)", {"1", "k", "k", "k"}},
      {"p(V)<-e(X,Y),V=X,V>9", {"V", "10"}},
      {"p(\"k\")<-e(\"zz\",_)", {"1"}},
      {"p(\"k\")<-s(_),!s(\"a\")", {"1"}},
      {"p(X,Y)<-s(X),Y=X", {"X,Y", "a,a"}},
      {"p(Z)<-s(X),X=Y,Z=Y", {"Z", "a"}},
      // Negation keeps the rows that the negated atom matches no row of.
      {"p(X)<-e(X,_),!s(X)", {"X", "c", "b", "10"}},
      {"p(X,Y)<-e(X,Y),!e(Y,_)", {"X,Y", "10,9"}},
      {"p(X)<-e(X,Y),!e(Y,Y)", {"X", "a", "b", "10"}},
      {"p(X)<-s(X),!e(X,\"b\")", {"X"}},
      {"p(X)<-s(X),!e(\"zz\",_)", {"X", "a"}},
      {"p(X)<-s(X),!e(\"c\",_)", {"X"}},
      {"p(X)<-e(X,Y),Y=Z,!s(Z),!e(Z,\"c\")", {"X", "a", "b", "10"}},
      {"p(X)<-e(X,Y),!e(Y,X),e(Y,_)", {"X", "a", "b"}},
  };
  for (const RuleRows& c : cases) {
    const std::optional<Table> result = evaluate_standard(c.rule);
    ASSERT_TRUE(result) << c.rule;
    EXPECT_EQ(rows_of(*result), c.rows) << c.rule;
  }
  EXPECT_EQ(errors.str(), "");
}

// A variable of a comparison or a negated atom needs a value from a
// positive atom or a binding, as a head variable does; "_" never has one. (A
// right side that stands nowhere else is read as a plain run reads it.)
TEST_F(StandardReading, UnsafeRulesAreReportedAtTheirVariable) {
  const std::tuple<const char*, int, std::string> cases[] = {
      {"p(X,Y)<-s(X),X<Y", 16, message::unsafe_compared_variable("Y")},
      {"p(X)<-s(X),Y!=X", 12, message::unsafe_compared_variable("Y")},
      {"p(X)<-s(X),Y=Z,Z=Y", 12, message::unsafe_compared_variable("Y")},
      {"p(X)<-s(X),!e(X,Y)", 17, message::unsafe_negated_variable("Y", "e(X,Y)")},
      {"p(X,_)<-s(X)", 5, message::unsafe_head_variable("_")},
      {"p(X,Y)<-s(X),!e(X,Y)", 19, message::unsafe_negated_variable("Y", "e(X,Y)")},
  };
  for (const auto& [rule, column, message] : cases) {
    errors.str("");
    EXPECT_FALSE(evaluate_standard(rule)) << rule;
    EXPECT_EQ(errors.str(), input->name() + ":1:" + std::to_string(column) + ": error: " + message + "\n") << rule;
  }
}

namespace {

// Random bodies over tables of zero to three rows, each a chain of atoms of
// distinct variables (A to H) that share some with the atoms before them,
// held to nested loops over the atoms' rows in body order: the row order
// and the duplicates a plain join keeps. Runs of one-row tables that share
// no variable are frequent, so the joins that gather them are met next to
// products and matching joins of several rows.
class RandomBodies : public Evaluation {
 protected:
  struct Atom {
    size_t table;
    std::vector<char> variables;
  };

  void SetUp() override {
    const int widths[kTables] = {1, 1, 2, 2, 3, 1};
    const int row_counts[kTables] = {1, 1, 1, 2, 0, 3};
    std::string text;
    for (size_t t = 0; t < kTables; ++t) {
      std::vector<std::string> rows(static_cast<size_t>(row_counts[t]));
      for (std::string& row : rows) {
        for (int j = 0; j < widths[t]; ++j) row += std::string(j > 0 ? "," : "") + kCells[random() % 3];
      }
      tables.push_back(rows);
      // Appended piece by piece: g++ 12 warns falsely on a literal + to_string.
      text += 't';
      text += std::to_string(t);
      text += '(';
      for (int j = 0; j < widths[t]; ++j) {
        if (j > 0) text += ',';
        text += 'c';
        text += std::to_string(j);
      }
      text += ")\n";
      for (const std::string& row : rows) text += row + "\n";
      text += "\n";
    }
    load(text);
  }

  // A body of one to twelve atoms; each variable is new or one of those
  // before, never one of its own atom's.
  std::vector<Atom> random_body() {
    std::vector<Atom> body(1 + random() % 12);
    std::string used;
    for (Atom& atom : body) {
      atom.table = random() % kTables;
      const size_t width = tables[atom.table].empty() ? 1 + atom.table / 2 : cells_of(tables[atom.table][0]).size();
      while (atom.variables.size() < width) {
        const char v = static_cast<char>('A' + random() % 8);
        if (std::find(atom.variables.begin(), atom.variables.end(), v) == atom.variables.end()) {
          atom.variables.push_back(v);
        }
      }
      for (char v : atom.variables) {
        if (used.find(v) == std::string::npos) used += v;
      }
    }
    return body;
  }

  static std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    std::stringstream in(row);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    return cells;
  }

  // The rows of the body's join in `columns`, by nested loops.
  std::vector<std::string> nested_loops(const std::vector<Atom>& body, const std::string& columns) {
    std::vector<std::string> rows{join_with(columns, ',')};
    std::map<char, std::string> values;
    walk(body, 0, values, columns, rows);
    return rows;
  }

  void walk(const std::vector<Atom>& body, size_t k, std::map<char, std::string>& values, const std::string& columns,
            std::vector<std::string>& rows) {
    if (k == body.size()) {
      std::string row;
      for (char v : columns) row += (row.empty() ? "" : ",") + values[v];
      rows.push_back(row);
      return;
    }
    for (const std::string& row : tables[body[k].table]) {
      const std::vector<std::string> cells = cells_of(row);
      std::map<char, std::string> extended = values;
      bool agrees = true;
      for (size_t j = 0; j < cells.size(); ++j) {
        const auto [at, added] = extended.emplace(body[k].variables[j], cells[j]);
        agrees = agrees && (added || at->second == cells[j]);
      }
      if (agrees) walk(body, k + 1, extended, columns, rows);
    }
  }

  static std::string join_with(const std::string& letters, char separator) {
    std::string text;
    for (char letter : letters) text += (text.empty() ? "" : std::string(1, separator)) + letter;
    return text;
  }

  static std::string rule_of(const std::string& head, const std::vector<Atom>& body) {
    std::string rule = "p(" + join_with(head, ',') + ")<-";
    for (size_t k = 0; k < body.size(); ++k) {
      rule += (k > 0 ? ",t" : "t") + std::to_string(body[k].table) + "(" +
              join_with(std::string(body[k].variables.begin(), body[k].variables.end()), ',') + ")";
    }
    return rule;
  }

  static constexpr size_t kTables = 6;
  static constexpr const char* kCells[] = {"1", "2", "x"};
  std::mt19937 random{27};
  std::vector<std::vector<std::string>> tables;
};

}  // namespace

TEST_F(RandomBodies, JoinsKeepTheRowsAndOrderOfNestedLoops) {
  for (int n = 0; n < 300; ++n) {
    const std::vector<Atom> body = random_body();
    std::string in_body_order;
    for (const Atom& atom : body) {
      for (char v : atom.variables) {
        if (in_body_order.find(v) == std::string::npos) in_body_order += v;
      }
    }
    // A head of some of the body's variables, in a shuffled order: a plain
    // run keeps them in the body's order, the standard reading in the head's.
    std::string head = in_body_order;
    std::shuffle(head.begin(), head.end(), random);
    head.resize(1 + random() % head.size());
    std::string kept;
    for (char v : in_body_order) {
      if (head.find(v) != std::string::npos) kept += v;
    }
    const std::string rule = rule_of(head, body);
    const std::optional<Table> plain = evaluate(rule);
    ASSERT_TRUE(plain) << rule;
    EXPECT_EQ(rows_of(*plain), nested_loops(body, kept)) << rule;
    const std::optional<Table> standard = evaluate_rule(db, cut_line(rule)[0], console, run.session.diagnostics,
                                                        nullptr, HeadProjection::by_head_variables);
    ASSERT_TRUE(standard) << rule;
    EXPECT_EQ(rows_of(*standard), nested_loops(body, head)) << rule;
  }
}
