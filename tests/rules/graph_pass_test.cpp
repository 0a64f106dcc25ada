#include "rules/graph_pass.h"

#include <gtest/gtest.h>

#include <sstream>

#include "graph/graph.h"
#include "rules/rule_section.h"
#include "session_fixture.h"
#include "temp_file.h"

namespace {

// The graph pass over an input's rule section, on a graph of its own.
struct Built : TestSession {
  explicit Built(const TempFile& input) : TestSession(input.name()) {
    fill_table();
    if (std::optional<RuleLines> read = read_rules(session.input, session.diagnostics)) rules = std::move(*read);
    add_rules_to_graph(db, rules, graph, session.diagnostics, RuleSemantics::plain);
  }
  std::string node_summary(const std::string& name) const {
    const std::optional<int32_t> number = graph.number_of(name);
    if (!number) return "missing";
    std::string summary = std::to_string(*number);
    for (const std::string& target : graph.targets_of(name)) summary += " -> " + target;
    return summary;
  }
  RuleLines rules;
  Graph graph;
};

}  // namespace

TEST(GraphPass, NumbersNodesInCreationOrderWithEdgesToTheHeads) {
  TempFile input("builder.txt", "a(X)<-b(X)\nc(X)<-a(X),d(X)\n\nb(v)\n1\n");
  Built built(input);
  EXPECT_EQ(built.graph.node_names(), (std::vector<std::string_view>{"a(X)", "b(X)", "c(X)", "d(X)"}));
  EXPECT_EQ(built.node_summary("a(X)"), "1 -> c(X)");
  EXPECT_EQ(built.node_summary("b(X)"), "2 -> a(X)");
  EXPECT_EQ(built.node_summary("c(X)"), "3");
  EXPECT_EQ(built.node_summary("d(X)"), "4 -> c(X)");
}

TEST(GraphPass, SharedHeadsRepeatedAtomsSelfEdgesAndSkippedItems) {
  TempFile input("builder2.txt", "p(X)<-q(X),q(X),X>1\np(X)<-p(X),r(X) ,s(X)\n   \nbad line\n\n");
  Built built(input);
  EXPECT_EQ(built.graph.node_names(), (std::vector<std::string_view>{"p(X)", "q(X)", "s(X)"}));
  EXPECT_EQ(built.node_summary("q(X)"), "2 -> p(X) -> p(X)");
  EXPECT_EQ(built.node_summary("p(X)"), "1 -> p(X)");
  EXPECT_EQ(built.node_summary("s(X)"), "3 -> p(X)");
  // The line of blanks and the line without "<-" are one block of lines
  // without "<-"; "r(X) " is no table atom because of its blank, and the
  // rule is evaluated without it.
  const std::string in = input.name();
  EXPECT_EQ(built.errors.str(),
            in + ": warning: the input has rules but no tables (the tables follow the rules after an empty line)\n" +
                in +
                ":2:16: error: body item 'r(X) ' ends in a blank, so it is no table atom (blanks are part of "
                "names); it has no effect; the rule is evaluated without it\n"
                "    2 | p(X)<-p(X),r(X) ,s(X)\n"
                "      |                ^\n" +
                in +
                ":3: error: the rule lines 3 to 4 have no '<-'; they are skipped: is an empty line missing between "
                "the rules and the tables?\n");
}

TEST(GraphPass, AnUnreadableInputLeavesTheGraphEmpty) {
  TestSession run("/nonexistent/datalog.txt");
  run.fill_Graph();
  EXPECT_FALSE(run.program.read);
  EXPECT_TRUE(run.program.rules.empty());
  EXPECT_TRUE(run.program.schedule.steps.empty());
  EXPECT_EQ(run.console.str(), "\nFile Open Faild in fill_Graph!\n");
  EXPECT_EQ(run.exit_status(), 1);
}
