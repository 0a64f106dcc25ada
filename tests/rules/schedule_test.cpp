// The schedule that fill_Graph builds: the steps in order, what each holds,
// and what was left out and why, for small programs read plainly and with
// --recursive; and the components' order and strata for negated reads.

#include "rules/schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "cut_line.h"
#include "rules/recursive_order.h"
#include "session_fixture.h"
#include "temp_file.h"

namespace {

// "a(X): 1 3" for a plain step (its atom text and its lines), "{2 3}" for a
// step of --recursive, with "*" when it is evaluated to its fixpoint.
std::string step_text(const ScheduleStep& step) {
  std::string lines;
  for (const RuleLine* rule : step.rules) (lines += lines.empty() ? "" : " ") += std::to_string(rule->line);
  const std::string text = step.node.empty() ? "{" + lines + "}" : std::string(step.node) + ": " + lines;
  return step.recursive ? text + "*" : text;
}

std::string reason_text(LeftOut::Reason reason) {
  switch (reason) {
    case LeftOut::Reason::stored_table:
      return "stored table";
    case LeftOut::Reason::key_is_no_atom:
      return "key is no atom";
    case LeftOut::Reason::in_cycle:
      return "in cycle";
    case LeftOut::Reason::after_cycle:
      return "after cycle";
    case LeftOut::Reason::in_negation_cycle:
      return "in negation cycle";
    case LeftOut::Reason::after_negation_cycle:
      return "after negation cycle";
  }
  return "?";
}

struct Scheduled {
  std::vector<std::string> steps;
  std::vector<std::string> left_out;  // "LINE: reason"
};

// The schedule of `rules` over the stored tables t(a) and u(a,b).
Scheduled schedule_of(const std::string& rules, RuleSemantics semantics) {
  const TempFile input("schedule.txt", rules + "\n\nt(a)\n1\n\nu(a,b)\n1,2\n");
  TestSession run(input.name());
  run.session.semantics = semantics;
  run.fill_table();
  run.fill_Graph();
  Scheduled scheduled;
  EXPECT_EQ(run.program.schedule.semantics, semantics);
  // A stratum above 0 is written after the step.
  for (const ScheduleStep& step : run.program.schedule.steps) {
    scheduled.steps.push_back(step_text(step) + (step.stratum ? " s" + std::to_string(step.stratum) : ""));
  }
  for (const LeftOut& left : run.program.schedule.left_out) {
    scheduled.left_out.push_back(std::to_string(left.rule->line) + ": " + reason_text(left.reason));
  }
  return scheduled;
}

struct ScheduleCase {
  const char* name;
  const char* rules;
  std::vector<std::string> plain;
  std::vector<std::string> recursive;
  std::vector<std::string> left_out;  // the same in both readings
};

}  // namespace

TEST(Schedule, StepsInOrderForPlainAndRecursiveReadings) {
  const ScheduleCase cases[] = {
      {"the worked example: c waits for a and for d, created after it",
       "a(X)<-b(X)\nc(X)<-a(X),d(X)\nb(X)<-t(X)\nd(X)<-t(X)",
       {"b(X): 3", "a(X): 1", "d(X): 4", "c(X): 2"},
       {"{3}", "{1}", "{4}", "{2}"},
       {}},
      {"rules written alike share a step, in file order",
       "p(X)<-t(X)\nq(X)<-p(X)\np(X)<-u(X,Y)",
       {"p(X): 1 3", "q(X): 2"},
       {"{1}", "{3}", "{2}"},
       {}},
      {"ready steps keep the plain order, which is the order of creation",
       "b(X)<-t(X)\na(X)<-t(X)\nc(X)<-t(X)",
       {"b(X): 1", "a(X): 2", "c(X): 3"},
       {"{1}", "{2}", "{3}"},
       {}},
      {"a table read under another atom text is a dependency only with --recursive",
       "q(X)<-p(Y),t(X)\np(X)<-t(X)",
       {"q(X): 1", "p(X): 2"},
       {"{2}", "{1}"},
       {}},
      {"a head that names a stored table and one with text after its ')' are left out",
       "t(X)<-u(X,Y)\np(X)x<-t(X)\nq(X)<-t(X)",
       {"q(X): 3"},
       {"{3}"},
       {"1: stored table", "2: key is no atom"}},
      {"a closure: the rule that reads its own table is a recursive component, after the first rule",
       "anc(X,Y)<-u(X,Y)\nanc(X,Y)<-u(X,Z),anc(Z,Y)\nr(X)<-anc(X,Y)",
       {"anc(X,Y): 1 2", "r(X): 3"},
       {"{1}", "{2}*", "{3}"},
       {}},
      {"tables that read each other are one component, its readers after it",
       "even(X)<-t(X)\nodd(Y)<-even(Y)\neven(Z)<-odd(Z)\nout(X)<-odd(X)",
       {"even(X): 1", "odd(Y): 2", "even(Z): 3", "out(X): 4"},
       {"{1}", "{2 3}*", "{4}"},
       {}},
  };
  for (const ScheduleCase& c : cases) {
    const Scheduled plain = schedule_of(c.rules, RuleSemantics::plain);
    EXPECT_EQ(plain.steps, c.plain) << c.name;
    EXPECT_EQ(plain.left_out, c.left_out) << c.name;
    const Scheduled recursive = schedule_of(c.rules, RuleSemantics::recursive);
    EXPECT_EQ(recursive.steps, c.recursive) << c.name;
    EXPECT_EQ(recursive.left_out, c.left_out) << c.name;
  }
}

TEST(Schedule, ACycleLeavesItsRulesAndThoseAfterItOutOfAPlainRunOnly) {
  const std::string rules = "a(X)<-b(X)\nb(X)<-a(X)\nc(X)<-a(X)\nd(X)<-t(X)";
  const Scheduled plain = schedule_of(rules, RuleSemantics::plain);
  EXPECT_EQ(plain.steps, (std::vector<std::string>{"d(X): 4"}));
  EXPECT_EQ(plain.left_out, (std::vector<std::string>{"1: in cycle", "2: in cycle", "3: after cycle"}));
  const Scheduled recursive = schedule_of(rules, RuleSemantics::recursive);
  EXPECT_EQ(recursive.steps, (std::vector<std::string>{"{4}", "{1 2}*", "{3}"}));
  EXPECT_TRUE(recursive.left_out.empty());
}

// With --recursive, "!q(X)" reads q negated: the step comes after q's, a
// stratum up. A cycle through a negation is left out with every rule that
// reads its tables; the rest is evaluated. A plain run reads a table "!q".
TEST(Schedule, NegatedAtomsOrderTheStrataAndACycleThroughOneIsLeftOut) {
  const Scheduled strata =
      schedule_of("p(X)<-t(X),!q(X)\nq(X)<-u(X,Y)\nr(X)<-p(X)\ns(X)<-t(X),!r(X)", RuleSemantics::recursive);
  EXPECT_EQ(strata.steps, (std::vector<std::string>{"{2}", "{1} s1", "{3} s1", "{4} s2"}));
  EXPECT_TRUE(strata.left_out.empty());
  const std::string cycle = "p(X)<-t(X),!q(X)\nq(X)<-p(X)\nr(X)<-q(X)\nw(X)<-t(X),!r(X)\nok(X)<-t(X)";
  const Scheduled recursive = schedule_of(cycle, RuleSemantics::recursive);
  EXPECT_EQ(recursive.steps, (std::vector<std::string>{"{5}"}));
  EXPECT_EQ(recursive.left_out, (std::vector<std::string>{"1: in negation cycle", "2: in negation cycle",
                                                          "3: after negation cycle", "4: after negation cycle"}));
  const Scheduled plain = schedule_of(cycle, RuleSemantics::plain);
  EXPECT_EQ(plain.steps, (std::vector<std::string>{"p(X): 1", "q(X): 2", "r(X): 3", "w(X): 4", "ok(X): 5"}));
  EXPECT_TRUE(plain.left_out.empty());
}

TEST(Schedule, PendingRulesNameTheNextRuleOfATableUntilItIsTaken) {
  const TempFile input("pending.txt", "p(X)<-t(X)\nq(X)<-t(X)\np(Y)<-t(Y)\n\nt(a)\n1\n");
  TestSession run(input.name());
  run.fill_table();
  run.fill_Graph();
  const RuleLines& rules = run.program.rules;
  PendingRules pending(run.program.schedule);
  EXPECT_EQ(pending.deriving("p"), &rules[0]);
  pending.take(rules[0]);
  EXPECT_EQ(pending.deriving("p"), &rules[2]);
  // A rule that is not the next of its table leaves the table's rules alone.
  pending.take(rules[1]);
  pending.take(rules[0]);
  EXPECT_EQ(pending.deriving("p"), &rules[2]);
  EXPECT_EQ(pending.deriving("t"), nullptr);
  // Each table keeps its own rules: q's one was taken above, p's last is now.
  EXPECT_EQ(pending.deriving("q"), nullptr);
  pending.take(rules[2]);
  EXPECT_EQ(pending.deriving("p"), nullptr);
  EXPECT_EQ(pending.deriving(""), nullptr);
}

namespace {

// The components of rules whose reads are given, as "{lines} sSTRATUM", with
// "!" for a cycle through negation.
std::vector<std::string> components_of(const std::vector<std::string>& lines,
                                       const std::vector<std::vector<TableRead>>& reads,
                                       ComponentsKept kept = ComponentsKept::all) {
  const RuleLines rules = cut_lines(lines);
  std::vector<const RuleLine*> ordered;
  for (const RuleLine& rule : rules) ordered.push_back(&rule);
  RuleReads rule_reads;
  for (const std::vector<TableRead>& rule : reads) rule_reads.add(rule);
  std::vector<std::string> out;
  const RuleComponents components = rule_components(ordered, rule_reads, kept);
  for (size_t k = 0; k < components.steps.size(); ++k) {
    out.push_back(step_text(components.steps[k]) + " s" + std::to_string(components.steps[k].stratum) +
                  (components.through_negation[k] ? "!" : ""));
  }
  return out;
}

}  // namespace

TEST(Schedule, ANegatedReadRaisesTheStratumAndWithinAComponentIsACycleThroughNegation) {
  // b reads a negated: one stratum up, and c, which reads b, stays on it.
  EXPECT_EQ(components_of({"a(X)<-t(X)", "b(X)<-t(X)", "c(X)<-b(X)"},
                          {{{"t", false}}, {{"t", false}, {"a", true}}, {{"b", false}}}),
            (std::vector<std::string>{"{1} s0", "{2} s1", "{3} s1"}));
  // Two negations on one chain add up.
  EXPECT_EQ(components_of({"a(X)<-t(X)", "b(X)<-t(X)", "c(X)<-t(X)"},
                          {{{"t", false}}, {{"t", false}, {"a", true}}, {{"t", false}, {"b", true}}}),
            (std::vector<std::string>{"{1} s0", "{2} s1", "{3} s2"}));
  // x and y read each other, once negated: no stratum can come first.
  EXPECT_EQ(components_of({"x(X)<-t(X)", "y(X)<-x(X)"}, {{{"t", false}, {"y", true}}, {{"x", false}}}),
            (std::vector<std::string>{"{1 2}* s0!"}));
  // The same cycle with no negation is an ordinary recursive component.
  EXPECT_EQ(components_of({"x(X)<-t(X)", "y(X)<-x(X)"}, {{{"t", false}, {"y", false}}, {{"x", false}}}),
            (std::vector<std::string>{"{1 2}* s0"}));
}

TEST(Schedule, TheRecursiveComponentsAreTheStarredOnesOfAllInTheirOrderAndStrata) {
  // 1 and 3 read other tables only; 2 reads its own table and, negated, the
  // table of 1 (one stratum up); 4 and 5 read each other.
  const std::vector<std::string> lines = {"a(X)<-t(X)", "x(X)<-x(X)", "b(X)<-a(X)", "y(X)<-z(X)", "z(X)<-y(X)"};
  const std::vector<std::vector<TableRead>> reads = {
      {{"t", false}}, {{"x", false}, {"a", true}}, {{"a", false}}, {{"z", false}}, {{"y", false}}};
  const std::vector<std::string> all = components_of(lines, reads, ComponentsKept::all);
  EXPECT_EQ(all, (std::vector<std::string>{"{1} s0", "{2}* s1", "{3} s0", "{4 5}* s0"}));
  std::vector<std::string> starred;
  std::copy_if(all.begin(), all.end(), std::back_inserter(starred),
               [](const std::string& text) { return text.find('*') != std::string::npos; });
  EXPECT_EQ(components_of(lines, reads, ComponentsKept::recursive), starred);
}

// The tables of a component that the database lacks get empty stand-ins,
// each as wide as the widest atom that reads it; the tables of one width
// share one. A stored table gets none.
TEST(Schedule, StandInsAreAsWideAsTheWidestAtomAndOnePerWidth) {
  const TempFile input("stand_ins.txt",
                       "a(X)<-b(X),t(X)\nb(X)<-a(X),c(X,Y)\nc(X,Y)<-a(X),d(Y,X,Z)\nd(X,Y,Z)<-c(X,Y),b(Z),d(X,Y,Z)\n"
                       "t(X)<-a(X)\n\nt(a)\n1\n");
  TestSession run(input.name());
  run.session.semantics = RuleSemantics::recursive;
  run.fill_table();
  run.fill_Graph();
  const auto component = std::find_if(run.program.schedule.steps.begin(), run.program.schedule.steps.end(),
                                      [](const ScheduleStep& step) { return step.recursive; });
  ASSERT_NE(component, run.program.schedule.steps.end());
  const StandInTables stand_ins = stand_ins_for(*component, run.db);
  const std::vector<std::pair<std::string, int32_t>> widths{{"a", 1}, {"b", 1}, {"c", 2}, {"d", 3}};
  ASSERT_EQ(stand_ins.by_name.size(), widths.size());
  for (const auto& [name, width] : widths) {
    const Table* stand_in = stand_ins.by_name.at(name);
    EXPECT_EQ(stand_in->get_matrix().get_y(), width) << name;
    EXPECT_EQ(stand_in->get_matrix().visible_end(), 1) << name;  // a header and no row
  }
  EXPECT_EQ(stand_ins.by_name.at("a"), stand_ins.by_name.at("b"));
  EXPECT_EQ(stand_ins.tables.size(), 3u);
}
