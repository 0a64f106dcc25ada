#include "picture/graph_picture.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "dot_syntax.h"
#include "session_fixture.h"
#include "temp_file.h"
#include "text/console_texts.h"

namespace {

// The picture of an input, drawn as `datalog --graph` draws it.
struct Drawn {
  std::ostringstream out, console, errors;
  int status;
  explicit Drawn(const TempFile& input) {
    TestSession run(input.name());
    run.fill_table_headers();
    {
      const RuleSectionScope scope(run.session.diagnostics);
      const Program program =
          fill_Graph(run.db, run.session.input, console, run.session.diagnostics, RuleSemantics::plain);
      write_graph_picture(run.db, program, run.session.diagnostics, out);
    }
    console << run.console.str();
    errors << run.errors.str();
    status = run.exit_status();
  }
  std::string dot() const { return out.str(); }

  // The statement of the node labelled with this atom text.
  std::string node(const std::string& atom) const {
    for (const std::string& line : lines()) {
      if (line.find("[label=\"" + atom + "\"") != std::string::npos ||
          line.find("[label=\"" + atom + "\\n") != std::string::npos)
        return line;
    }
    return "no node " + atom;
  }
  // The statements of the edges from one atom's node to another's.
  std::vector<std::string> edges(const std::string& from, const std::string& to) const {
    const std::string arrow = id(node(from)) + " -> " + id(node(to)) + " [";
    std::vector<std::string> found;
    for (const std::string& line : lines()) {
      if (line.rfind(arrow, 0) == 0) found.push_back(line);
    }
    return found;
  }
  // Every edge statement, in the picture's order.
  std::vector<std::string> all_edges() const {
    std::vector<std::string> found;
    for (const std::string& line : lines()) {
      if (line.find(" -> ") != std::string::npos) found.push_back(line);
    }
    return found;
  }
  // "atom: lines" of every head with a step, in the order of the steps.
  std::vector<std::string> steps() const {
    std::map<int, std::string> by_step;
    for (const std::string& line : lines()) {
      const size_t step = line.find("\\nstep ");
      if (step == std::string::npos) continue;
      const size_t atom = line.find("label=\"") + 7;
      const size_t colon = line.find(": ", step);
      const size_t end = line.find_first_of("\\\"", colon);
      by_step[std::stoi(line.substr(step + 7, colon - step - 7))] =
          line.substr(atom, line.find("\\n", atom) - atom) + ": " + line.substr(colon + 2, end - colon - 2);
    }
    std::vector<std::string> ordered;
    for (const auto& [step, text] : by_step) ordered.push_back(text);
    return ordered;
  }

 private:
  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    std::istringstream stream(out.str());
    // The picture's own statements (the legend's are indented further).
    for (std::string line; std::getline(stream, line);) {
      // Node and edge statements both begin with a node id such as n5. The statement that sets
      // DOT's node defaults also begins with n and has to be left out.
      if (line.rfind("  n", 0) == 0 && line.rfind("  node ", 0) != 0) all.push_back(line.substr(2));
    }
    return all;
  }
  static std::string id(const std::string& node_line) { return node_line.substr(0, node_line.find(' ')); }
};

// A whole run of the same input: what it reported and the names of the
// results in the order the rules were evaluated.
struct WholeRun {
  std::ostringstream console, errors;
  std::vector<std::string> evaluated;
  explicit WholeRun(const TempFile& input) {
    TestSession run(input.name());
    run.fill_table();
    run.db.print(run.console);
    run.evaluate_rules();
    const std::string transcript = run.console.str();
    errors << run.errors.str();
    const std::string before = console_text::kResultStartBefore, after = console_text::kResultStartAfter;
    // Each result is announced by its name between two fixed texts. Searching for them, rather
    // than for line positions, passes over the tables printed before the evaluation.
    for (size_t at = transcript.find(before); at != std::string::npos; at = transcript.find(before, at + 1)) {
      const size_t name = at + before.size();
      evaluated.push_back(transcript.substr(name, transcript.find(after, name) - name));
    }
  }
};

std::vector<std::string> tables_of(const std::vector<std::string>& steps) {
  std::vector<std::string> tables;
  for (const std::string& step : steps) {
    const size_t rules = std::count(step.begin(), step.end(), ',') + 1;
    tables.insert(tables.end(), rules, step.substr(0, step.find('(')));
  }
  return tables;
}

}  // namespace

TEST(GraphPicture, NumbersTheHeadsInTheRunsOrderPassingOverStoredTables) {
  TempFile input("picture_order.txt",
                 "c(X)<-a(X),d(X)\na(X)<-b(X)\nd(X)<-t(X)\na(Y)<-t(Y)\nb(X)<-t(X)\nt(X)<-s(X)\ne(Z)<-d(Z)\n"
                 "\nt(v)\n1\n2\n\ns(v)\n3\n");
  const Drawn drawn(input);
  const WholeRun run(input);
  // The nodes are created as c(X), a(X), d(X), b(X), t(X), a(Y), t(Y), s(X), e(Z), d(Z). At first
  // t(Y), s(X) and d(Z) are free. t(Y) goes first and frees a(Y); then s(X) frees t(X), which
  // takes no step because t is stored. That frees d(X) and b(X), then a(X), then c(X). d(Z) is the
  // newest node, so e(Z) comes last although nothing held it back.
  EXPECT_EQ(drawn.steps(), (std::vector<std::string>{"a(Y): line 4", "d(X): line 3", "b(X): line 5", "a(X): line 2",
                                                     "c(X): line 1", "e(Z): line 7"}));
  EXPECT_EQ(tables_of(drawn.steps()), run.evaluated);
  // The rule for the stored table t is never evaluated, and says so.
  EXPECT_EQ(drawn.node("t(X)"),
            "n5 [label=\"t(X)\\nstored table: never evaluated\", shape=box, style=\"rounded,filled,dashed\", "
            "fillcolor=\"#cfe2f3\"];");
  // Unlike t(X), t(Y) is the head of no rule, so it is drawn as a plain stored table.
  EXPECT_EQ(drawn.node("t(Y)"), "n7 [label=\"t(Y)\", shape=cylinder, style=\"filled\", fillcolor=\"#cfe2f3\"];");
  EXPECT_EQ(drawn.edges("s(X)", "t(X)"), (std::vector<std::string>{"n8 -> n5 [label=\"line 6\"];"}));
  EXPECT_EQ(drawn.edges("a(X)", "c(X)"), (std::vector<std::string>{"n2 -> n1 [label=\"line 1\"];"}));
  // d(Z) is written unlike the head d(X): a plain edge to its own rule and a
  // dashed one to the head it meant.
  EXPECT_EQ(drawn.node("d(Z)"), "n10 [label=\"d(Z)\", shape=ellipse];");
  EXPECT_EQ(drawn.edges("d(Z)", "e(Z)"), (std::vector<std::string>{"n10 -> n9 [label=\"line 7\"];"}));
  EXPECT_EQ(drawn.edges("d(Z)", "d(X)"),
            (std::vector<std::string>{"n10 -> n3 [style=dashed, color=\"#e69138\", fontcolor=\"#e69138\", "
                                      "penwidth=2, constraint=false, label=\"written unlike\\nthis head\"];"}));
  EXPECT_TRUE(drawn.edges("t(X)", "d(Z)").empty());
  // Diagnostics as in a run, and nothing on the console.
  EXPECT_EQ(drawn.errors.str(), run.errors.str());
  EXPECT_EQ(drawn.console.str(), "");
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(dot_syntax_problem(drawn.dot()), std::nullopt);
}

TEST(GraphPicture, ALineIsEvaluatedWithTheNodeItsKeyNames) {
  // The head "p(X) " has text after its ")": the run evaluates line 1 with
  // the rules written p(X), and never at the node "p(X) ".
  TempFile input("picture_key.txt", "p(X) <-q(X)\np(X)<-r(X)\nw(X)x<-v(X)\n\nq(a)\n1\n\nr(a)\n2\n");
  const Drawn drawn(input);
  const WholeRun run(input);
  EXPECT_EQ(drawn.steps(), (std::vector<std::string>{"p(X): lines 1, 2"}));
  EXPECT_EQ(tables_of(drawn.steps()), run.evaluated);
  EXPECT_EQ(drawn.node("p(X)\xE2\x90\xA3"),
            "n1 [label=\"p(X)\xE2\x90\xA3\\ntext after its ')': never evaluated\", shape=box, "
            "style=\"rounded,filled\", fillcolor=\"#eeeeee\"];");
  EXPECT_NE(drawn.node("w(X)x").find("text after its ')'"), std::string::npos);
  EXPECT_EQ(drawn.errors.str(), run.errors.str());
}

TEST(GraphPicture, ACycleColoursItsNodesAndEdgesWithItsLines) {
  TempFile input("picture_cycle.txt",
                 "a(X)<-b(X)\nb(X)<-a(X),q(X)\nc(X)<-b(X)\nd(X)<-d(X)\nok(X)<-q(X)\nbroken\n\nq(v)\n1\n");
  const Drawn drawn(input);
  const WholeRun run(input);
  // Errors in the input do not prevent the picture, but the exit status still tells of them.
  EXPECT_EQ(drawn.status, 1);
  EXPECT_EQ(drawn.errors.str(), run.errors.str());
  EXPECT_EQ(drawn.steps(), (std::vector<std::string>{"ok(X): line 5"}));
  const std::string in_cycle = "\", shape=box, style=\"rounded,filled\", fillcolor=\"#f4cccc\", color=\"#cc0000\"];";
  EXPECT_EQ(drawn.node("a(X)"), "n1 [label=\"a(X)\\nin a cycle (lines 1, 2): never evaluated" + in_cycle);
  EXPECT_EQ(drawn.node("b(X)"), "n2 [label=\"b(X)\\nin a cycle (lines 1, 2): never evaluated" + in_cycle);
  EXPECT_EQ(drawn.node("d(X)"), "n5 [label=\"d(X)\\nin a cycle (line 4): never evaluated" + in_cycle);
  EXPECT_EQ(drawn.node("c(X)"),
            "n4 [label=\"c(X)\\nafter a cycle: never evaluated\", shape=box, style=\"rounded,filled\", "
            "fillcolor=\"#eeeeee\"];");
  const std::string red = ", color=\"#cc0000\", fontcolor=\"#cc0000\"];";
  EXPECT_EQ(drawn.edges("a(X)", "b(X)"), (std::vector<std::string>{"n1 -> n2 [label=\"line 2\"" + red}));
  EXPECT_EQ(drawn.edges("d(X)", "d(X)"), (std::vector<std::string>{"n5 -> n5 [label=\"line 4\"" + red}));
  EXPECT_EQ(drawn.edges("b(X)", "c(X)"), (std::vector<std::string>{"n2 -> n4 [label=\"line 3\"];"}));
  EXPECT_EQ(drawn.edges("q(X)", "b(X)"), (std::vector<std::string>{"n3 -> n2 [label=\"line 2\"];"}));
}

// A plain run keeps both columns of a variable an atom names twice, in the
// first atom and in a later one alike: the picture's results are as wide, so
// that the rules that read them are judged as the run judges them.
TEST(GraphPicture, AResultKeepsEveryColumnOfARepeatedVariableAsTheRunDoes) {
  for (const char* rules : {"r(X,Y)<-e(Y,Y)\ns(A,B)<-r(A,B)\n", "r(X,Y,Z)<-a(X),e(Y,Y)\ns(A,B,C)<-r(A,B,C)\n",
                            "r(X,Y)<-e(Y,Y)\ns(A)<-r(A)\n"}) {
    TempFile input("picture_repeated.txt", std::string(rules) + "\ne(p,q)\n1,2\n\na(x)\nk\n");
    const Drawn drawn(input);
    const WholeRun run(input);
    EXPECT_EQ(drawn.errors.str(), run.errors.str()) << rules;
  }
}

TEST(GraphPicture, RulesSharingAnEdgeShareOneLabelledEdge) {
  TempFile input("picture_shared.txt", "p(X)<-q(X),q(X)\np(X)<-q(X)\n\nq(v)\n1\n");
  const Drawn drawn(input);
  EXPECT_EQ(drawn.edges("q(X)", "p(X)"), (std::vector<std::string>{"n2 -> n1 [label=\"lines 1, 2\"];"}));
  EXPECT_EQ(drawn.steps(), (std::vector<std::string>{"p(X): lines 1, 2"}));
}

TEST(GraphPicture, AnyBytesGiveTheSameWellFormedPictureEveryTime) {
  std::string rules;
  for (const char* atom : {"q\"{x}\"(X)", "q\\(X)", "q(X\\)", "q\rz(X)", "q\x01\x7F(X)", "q\xFF\xC3(X)", "q&amp;(X)",
                           "q\xE2\x80\xAE(X)", "q(X,\xC3\xA9)"}) {
    rules += "h(X)<-" + std::string(atom) + "\n";
  }
  // This atom is longer than the checker accepts in one quoted string, so the picture passes only
  // if the label is shortened or split.
  rules += "z(X)<-q(" + std::string(20000, 'x') + ")\n";
  TempFile input("picture_bytes.txt", rules);
  // Two separate sessions draw the same file, and the results must agree byte for byte.
  const Drawn drawn(input), again(input);
  EXPECT_EQ(dot_syntax_problem(drawn.dot()), std::nullopt);
  EXPECT_EQ(drawn.dot(), again.dot());
  EXPECT_NE(drawn.node("q\\\"{x}\\\"(X)"), "no node q\\\"{x}\\\"(X)");
  EXPECT_NE(drawn.node("q\\\\x0Dz(X)"), "no node q\\\\x0Dz(X)");
}

TEST(GraphPicture, AnEmptyRuleSectionIsALegendAlone) {
  TempFile input("picture_empty.txt", "\nt(a)\n1\n");
  const Drawn drawn(input);
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(dot_syntax_problem(drawn.dot()), std::nullopt);
  // The line break and the indent tie the search to a node statement of the picture itself; the
  // first node would be n1.
  EXPECT_EQ(drawn.dot().find("\n  n1 "), std::string::npos);
  EXPECT_NE(drawn.dot().find("cluster_legend"), std::string::npos);
}

TEST(GraphPicture, AnUnreadableInputDrawsNothing) {
  std::ostringstream out;
  TestSession run("/nonexistent/datalog.txt");
  run.fill_table_headers();
  run.fill_Graph();
  write_graph_picture(run.db, run.program, run.session.diagnostics, out);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(run.exit_status(), 1);
  EXPECT_EQ(run.errors.str(), "/nonexistent/datalog.txt: error: cannot open input file: No such file or directory\n");
}

// A node's edges come in the order of their first reads, by rule and then by
// atom, and each edge names the lines of its reads in order, each once
// however often its rule reads the node: 40 rules of two heads, whose reads
// of two nodes interleave, enough for any sort of them to show its order.
TEST(GraphPicture, EdgesFollowTheirFirstReadsAndNameEachLineOnce) {
  std::string rules;
  for (int line = 1; line <= 40; ++line) rules += line % 2 ? "p(X)<-r(X),q(X),r(X)\n" : "s(X)<-q(X),q(X),r(X)\n";
  TempFile input("picture_reads.txt", rules + "u(X)<-q(X),s(X)\n\nq(v)\n1\n\nr(v)\n1\n");
  const Drawn drawn(input);
  EXPECT_EQ(drawn.errors.str(), "");
  const auto lines_from = [](int first) {
    std::string label = "lines";
    for (int line = first, k = 0; line <= 40; line += 2, ++k)
      (label += k == 0 ? " " : k % 8 ? ", " : ",\\n") += std::to_string(line);
    return label;
  };
  const auto edge = [&drawn](const std::string& from, const std::string& to, const std::string& label) {
    const auto id = [](const std::string& node) { return node.substr(0, node.find(' ')); };
    return id(drawn.node(from)) + " -> " + id(drawn.node(to)) + " [label=\"" + label + "\"];";
  };
  EXPECT_EQ(drawn.all_edges(),
            (std::vector<std::string>{edge("r(X)", "p(X)", lines_from(1)), edge("r(X)", "s(X)", lines_from(2)),
                                      edge("q(X)", "p(X)", lines_from(1)), edge("q(X)", "s(X)", lines_from(2)),
                                      edge("q(X)", "u(X)", "line 41"), edge("s(X)", "u(X)", "line 41")}));
}

// Rules past what a label names are counted, on the edge they share and on
// their head's step alike, and so are the skipped lines past the first few.
TEST(GraphPicture, ManyRulesOfOneHeadAreCountedOnItsEdgeAndStep) {
  std::string rules;
  for (int k = 0; k < 40; ++k) rules += "p(X)<-q(X),q(X)\n";
  for (int k = 0; k < 10; ++k) rules += "p(X)<-m(X)\n";
  TempFile input("picture_many.txt", rules + "\nq(v)\n1\n");
  const Drawn drawn(input);
  const WholeRun run(input);
  EXPECT_EQ(drawn.errors.str(), run.errors.str());
  std::string first_lines = "lines 1, 2, 3, 4, 5, 6, 7, 8";
  for (int k = 9; k <= 32; ++k) first_lines += ((k - 1) % 8 == 0 ? ",\\n" : ", ") + std::to_string(k);
  first_lines += " and 8 more";
  EXPECT_EQ(drawn.edges("q(X)", "p(X)"), (std::vector<std::string>{"n2 -> n1 [label=\"" + first_lines + "\"];"}));
  std::string skipped;
  for (int line = 41; line <= 48; ++line)
    skipped += "\\nline " + std::to_string(line) + " skipped: table 'm' does not exist";
  EXPECT_EQ(drawn.node("p(X)"), "n1 [label=\"p(X)\\nstep 1: " + first_lines + skipped +
                                    "\\nand 2 more lines skipped\", shape=box, style=\"rounded,filled\", "
                                    "fillcolor=\"#d9ead3\"];");
  EXPECT_EQ(drawn.edges("m(X)", "p(X)").size(), 1u);
  EXPECT_EQ(dot_syntax_problem(drawn.dot()), std::nullopt);
}
