// The picture of --graph --recursive: tables as nodes, each recursive
// component a cluster with its recursive edges marked, the components' order
// as the steps, and valid DOT whatever the names hold.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/run.h"
#include "dot_syntax.h"
#include "temp_file.h"

namespace {

struct Drawn {
  explicit Drawn(const std::string& text) : input("table_picture.txt", text) {
    status = run_program({"--graph", "--recursive", input.name()}, dot, errors);
  }
  // Matches a whole line with its indent, because a line break is required on both sides. The very
  // first line of the picture has none before it and cannot be found this way.
  bool has_line(const std::string& line) const { return dot.str().find("\n" + line + "\n") != std::string::npos; }

  TempFile input;
  std::ostringstream dot, errors;
  int status = 0;
};

TEST(TablePicture, ARecursiveComponentIsABoxWithItsRecursiveEdgesMarked) {
  const Drawn drawn(
      "odd(X,Y)<-e(X,Y)\neven(X,Y)<-odd(X,Z),e(Z,Y)\nodd(X,Y)<-even(X,Z),e(Z,Y)\nall(X)<-odd(X,Y)\n\ne(a,b)\n1,2\n");
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(drawn.errors.str(), "");
  EXPECT_EQ(dot_syntax_problem(drawn.dot.str()), std::nullopt);
  EXPECT_TRUE(
      drawn.has_line("  t1 [label=\"e\\nstored table\", shape=cylinder, style=filled, fillcolor=\"#cfe2f3\"];"));
  EXPECT_TRUE(drawn.has_line("  subgraph cluster_step2 {"));
  EXPECT_TRUE(drawn.has_line("    label=\"recursive component, step 2: lines 2, 3\";"));
  EXPECT_TRUE(
      drawn.has_line("    t0 [label=\"odd\\nstep 1: line 1\\nstep 2: to a fixpoint\", shape=box, "
                     "style=\"rounded,filled\", fillcolor=\"#fff2cc\"];"));
  EXPECT_TRUE(
      drawn.has_line("  t3 [label=\"all\\nstep 3: line 4\", shape=box, style=\"rounded,filled\", "
                     "fillcolor=\"#d9ead3\"];"));
  EXPECT_TRUE(
      drawn.has_line("  t0 -> t2 [label=\"line 2\\nrecursive\", style=bold, color=\"#b45f06\", "
                     "fontcolor=\"#b45f06\"];"));
  EXPECT_TRUE(drawn.has_line("  t0 -> t3 [label=\"line 4\"];"));
  EXPECT_TRUE(drawn.has_line("  t1 -> t0 [label=\"lines 1, 3\"];"));
}

TEST(TablePicture, ACycleNamesItsLinesOnceOnItsBoxAndEveryLabelIsBounded) {
  // A cycle of 40 rules entered from t, and 10 more rules that derive p0.
  std::string rules;
  for (int k = 0; k < 40; ++k)
    ((rules += "p") += std::to_string(k) + "(X)<-p") += std::to_string((k + 1) % 40) + "(X)\n";
  for (int k = 0; k < 10; ++k) rules += "p0(X)<-t(X),X>" + std::to_string(k) + "\n";
  const Drawn drawn(rules + "\nt(a)\n1\n");
  EXPECT_EQ(dot_syntax_problem(drawn.dot.str()), std::nullopt);
  // Before the cycle, each rule of p0 is a step of its own.
  EXPECT_TRUE(drawn.has_line(
      "  subgraph cluster_step11 {\n    label=\"recursive component, step 11: lines 1, 2, 3, 4, 5, 6, 7, 8,\\n9, 10, "
      "11, "
      "12, 13, 14, 15, 16,\\n17, 18, 19, 20, 21, 22, 23, 24,\\n25, 26, 27, 28, 29, 30, 31, 32 and 8 more\";"));
  const std::string dot = drawn.dot.str();
  const size_t p0 = dot.find("[label=\"p0\\n");
  ASSERT_NE(p0, std::string::npos);
  EXPECT_EQ(dot.substr(p0, dot.find('"', p0 + 8) - p0),
            "[label=\"p0\\nstep 1: line 41\\nstep 2: line 42\\nstep 3: line 43\\nstep 4: line 44\\nstep 5: line "
            "45\\nstep 6: line 46\\nstep 7: line 47\\nstep 8: line 48\\nand 3 more steps");
  EXPECT_TRUE(drawn.has_line(
      "    t1 [label=\"p1\\nstep 11: to a fixpoint\", shape=box, style=\"rounded,filled\", fillcolor=\"#fff2cc\"];"));
}

// A negated read is a dashed edge of the table itself (not of "!s"), and the
// step that reads it names its stratum; a cycle through negation is drawn
// with its rules left out, and so is what reads its tables.
TEST(TablePicture, NegatedReadsAreDashedAndStrataNamed) {
  const Drawn drawn("s(X)<-t(X),X>1\nok(X)<-t(X),!s(X)\np(X)<-t(X),!q(X)\nq(X)<-p(X)\nr(X)<-q(X)\n\nt(a)\n1\n2\n");
  EXPECT_EQ(drawn.status, 1);
  EXPECT_EQ(dot_syntax_problem(drawn.dot.str()), std::nullopt);
  EXPECT_EQ(drawn.dot.str().find("!s"), std::string::npos);
  EXPECT_TRUE(drawn.has_line("  t0 -> t2 [label=\"line 2\\nnegated\", style=dashed];"));
  EXPECT_TRUE(
      drawn.has_line("  t2 [label=\"ok\\nstep 2, stratum 1: line 2\", shape=box, style=\"rounded,filled\", "
                     "fillcolor=\"#d9ead3\"];"));
  EXPECT_TRUE(
      drawn.has_line("  t4 -> t3 [label=\"line 3\\nrecursive\\nnegated\", style=\"bold,dashed\", "
                     "color=\"#b45f06\", fontcolor=\"#b45f06\"];"));
  EXPECT_NE(drawn.dot.str().find("q\\nline 4 left out: a cycle through negation"), std::string::npos);
  EXPECT_NE(drawn.dot.str().find("r\\nline 5 left out: reads a cycle through negation"), std::string::npos);
  EXPECT_NE(drawn.errors.str().find("the negated atom '!q(X)'"), std::string::npos);
}

// A rule that reads a table many times, plainly and negated, interleaved,
// draws one edge of each kind, which names its line once; the edges come in
// the order of the tables and the kinds, whatever the order of the atoms.
TEST(TablePicture, ReadsRepeatedInARuleAreOneEdgeOfEachKind) {
  const Drawn drawn("p(X)<-t(X),u(X),t(X),!u(X),t(X),!u(X)\nq(X)<-u(X),t(X),t(X)\n\nt(a)\n1\n\nu(a)\n2\n");
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(drawn.errors.str(), "");
  std::vector<std::string> edges;
  std::istringstream lines(drawn.dot.str());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  t", 0) == 0 && line.find(" -> ") != std::string::npos) edges.push_back(line);
  }
  EXPECT_EQ(edges,
            (std::vector<std::string>{
                "  t1 -> t0 [label=\"line 1\"];", "  t1 -> t3 [label=\"line 2\"];", "  t2 -> t0 [label=\"line 1\"];",
                "  t2 -> t0 [label=\"line 1\\nnegated\", style=dashed];", "  t2 -> t3 [label=\"line 2\"];"}));
}

TEST(TablePicture, AnyNamesGiveValidDot) {
  // The names hold a quote, a backslash, a blank, braces and a byte that is no UTF-8. The rule
  // reads its own head, so the names also pass through the drawing of a cluster.
  const Drawn drawn("a\"\\ b(X)<-\xff{}(X),a\"\\ b(X)\n\n\xff{}(n)\n1\n");
  EXPECT_EQ(dot_syntax_problem(drawn.dot.str()), std::nullopt) << drawn.dot.str();
  EXPECT_NE(drawn.dot.str().find("subgraph cluster_step1"), std::string::npos);
}

}  // namespace
