// Planning one rule over the tables q(a,b) and n(v): what the plan reads and
// keeps, or why there is none, for each option that changes it.

#include "rules/rule_plan.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cut_line.h"
#include "session_fixture.h"
#include "temp_file.h"
#include "text/console_texts.h"

namespace {

// "q[1 2]" for an atom reading q into working columns 1 and 2 (0-based
// positions of its variables), "=0:'a'" for a constant term, then the steps
// as "X>1" and the joined columns with the kept ones marked "*".
std::string plan_text(const RulePlan& plan) {
  std::string text;
  for (const AtomPlan& atom : plan.atoms) {
    const AtomReading reading = atom.read();
    text += atom.source->get_name() + "[";
    for (size_t k = 0; k < reading.wcols.size(); ++k) (text += k ? " " : "") += std::to_string(reading.wcols[k]);
    text += "]";
    for (const auto& [column, constant] : reading.constants)
      ((text += "=") += std::to_string(column) + ":") += constant;
    text += " ";
  }
  for (const PlanStep& step : plan.steps) (((text += step.column) += "?") += step.value) += " ";
  text += "->";
  for (size_t k = 0; k < plan.joined_columns.size(); ++k) {
    const bool kept = std::find(plan.head_columns.begin(), plan.head_columns.end(), k) != plan.head_columns.end();
    text += " " + plan.joined_columns[k] + (kept ? "*" : "");
  }
  return text;
}

class Planning : public ::testing::Test {
 protected:
  Planning() { run.fill_table(); }

  PlanResult plan(const std::string& line, const PlanOptions& options = {}) {
    rule = cut_line(line);
    return plan_rule(run.db, rule[0], options, run.session.diagnostics);
  }

  // The standard reading's plan of `line`, moved a hundred times by the
  // growth of `plans`, which holds it first; none (a failure) when there is
  // no plan.
  const RulePlan* moved_plan(const std::string& line, std::vector<RulePlan>& plans) {
    PlanResult planned = plan(line, {.projection = HeadProjection::by_head_variables});
    if (!planned.plan) return nullptr;
    plans.push_back(std::move(*planned.plan));
    planned = {};
    for (int k = 0; k < 100; ++k) plans.emplace_back();  // grown, the first plan moves each time
    return &plans.front();
  }

  TempFile input{"planning.txt", "\nq(a,b)\n1,x\n2,y\n\nn(v)\n5\n"};
  TestSession run{input.name()};
  RuleLines rule;
};

}  // namespace

TEST_F(Planning, PlansAtomsStepsAndKeptColumns) {
  struct Case {
    const char* rule;
    HeadProjection projection;
    const char* plan;
  };
  const Case cases[] = {
      {"p(X,Y)<-q(X,Y)", HeadProjection::by_head_text, "q[0 1] -> X* Y*"},
      {"p(X)<-q(X,'x'),n(X)", HeadProjection::by_head_text, "q[0]=1:'x' n[0] -> X*"},
      // Constants only: a test that the table holds a row, with no columns.
      {"p(V)<-q('1','x'),n(V)", HeadProjection::by_head_text, "q[]=0:'1'=1:'x' n[0] -> V*"},
      {"p(X)<-q(X,Y),X>1,Z=3", HeadProjection::by_head_text, "q[0 1] X?1 Z?3 -> X* Y Z"},
      // By the head's text, a column is kept when the head contains its
      // name; by its variables, only a whole variable is.
      {"p(XY)<-q(X,Y)", HeadProjection::by_head_text, "q[0 1] -> X* Y*"},
      {"p(XY,X)<-q(XY,X)", HeadProjection::by_head_variables, "q[0 1] -> XY* X*"},
      // A binding to 0 binds nothing and is no step.
      {"p(X)<-q(X,Y),W=0", HeadProjection::by_head_text, "q[0 1] -> X* Y"},
      // In the standard reading a binding may stand either way round and
      // bind the text between quotes, and a comparison tests the column its
      // variable takes.
      {"p(X)<-q(X,Y),5=X", HeadProjection::by_head_variables, "q[0 1] X?5 -> X* Y"},
      {"p(X)<-q(X,Y),Y=\"a b\"", HeadProjection::by_head_variables, "q[0 1] Y?a b -> X* Y"},
      {"p(X)<-q(X,Y),Z=Y,Z>1", HeadProjection::by_head_variables, "q[0 1] Y?1 -> X* Y"},
  };
  for (const Case& c : cases) {
    const PlanResult planned = plan(c.rule, {.projection = c.projection});
    ASSERT_TRUE(planned.plan) << c.rule << ": " << run.errors.str();
    EXPECT_EQ(plan_text(*planned.plan), c.plan) << c.rule;
    EXPECT_EQ(planned.failure.reason, PlanFailure::Reason::none) << c.rule;
  }
  EXPECT_EQ(run.errors.str(), "");
}

// In the standard reading an atom's later occurrences of a variable must
// equal its first, a quoted constant selects by the text between its quotes
// and "_" takes no column: alike in a short atom, whose variables are found
// among those before them, and in a wide one, found through a map.
TEST_F(Planning, AStandardAtomReadsItsTermsAlikeFewOrMany) {
  for (const int width : {4, 7, 16, 17, 40}) {
    // Terms X, Y, "c", _, X, Y, "c", _, ...
    const char* const pattern[] = {"X", "Y", "\"c\"", "_"};
    std::string atom = "w(";
    std::vector<std::string> columns;
    AtomReading expected;
    for (int k = 0; k < width; ++k) {
      if (k) atom += ',';
      atom += pattern[k % 4];
      columns.push_back(std::to_string(k + 1));
      if (k % 4 == 2) expected.constants.emplace_back(k, "c");
      if (k % 4 < 2 && k < 2) expected.wcols.push_back(k);
      if (k % 4 < 2 && k >= 2) expected.equal_columns.emplace_back(k % 4, k);
    }
    const Table stand_in = Table::with_header("w", columns);
    const StandIns stand_ins{{"w", &stand_in}};
    const PlanResult planned =
        plan("p(X,Y)<-" + atom + ")", {.projection = HeadProjection::by_head_variables, .stand_ins = &stand_ins});
    ASSERT_TRUE(planned.plan) << width << ": " << run.errors.str();
    const AtomReading reading = planned.plan->atoms[0].read();
    EXPECT_EQ(reading.terms.size(), static_cast<size_t>(width));
    EXPECT_EQ(reading.wcols, expected.wcols) << width;
    EXPECT_EQ(reading.constants, expected.constants) << width;
    EXPECT_EQ(reading.equal_columns, expected.equal_columns) << width;
  }
}

TEST_F(Planning, AFailureIsReportedAndKeptWithItsReason) {
  struct Case {
    const char* rule;
    HeadProjection projection;
    PlanFailure::Reason reason;
    const char* table;
    const char* message;
  };
  using Reason = PlanFailure::Reason;
  const Case cases[] = {
      {"p(X)<-qq(X,Y)", HeadProjection::by_head_text, Reason::missing_table, "qq",
       "table 'qq' of body atom 'qq(X,Y)' does not exist"},
      {"p(X)<-q(X,Y,Z)", HeadProjection::by_head_text, Reason::too_many_terms, "q", "has 3 terms"},
      {"p(X)<-X>1", HeadProjection::by_head_text, Reason::no_rows_to_take, "", "no table atom"},
      {"p(W)<-q(X,Y)", HeadProjection::by_head_text, Reason::head_names_no_column, "", "names no column"},
      {"p(X,Z)<-q(X,Y)", HeadProjection::by_head_variables, Reason::unsafe_head_variable, "", "'Z'"},
  };
  for (const Case& c : cases) {
    run.errors.str("");
    const PlanResult planned = plan(c.rule, {.projection = c.projection});
    EXPECT_FALSE(planned.plan) << c.rule;
    EXPECT_EQ(planned.failure.reason, c.reason) << c.rule;
    EXPECT_EQ(planned.failure.table, c.table) << c.rule;
    EXPECT_NE(run.errors.str().find(c.message), std::string::npos) << c.rule << ": " << run.errors.str();
    EXPECT_NE(run.errors.str().find(": error: "), std::string::npos) << c.rule;
  }
}

TEST_F(Planning, TheOptionsGiveTheConsoleTheLaterRulesAndTheStandIns) {
  // An item with no operator writes its console text where the options say,
  // and nowhere without a console.
  std::ostringstream console;
  ASSERT_TRUE(plan("p(X)<-q(X,Y),junk", {.console = &console}).plan);
  EXPECT_EQ(console.str(), console_text::kNoOperator);
  console.str("");
  ASSERT_TRUE(plan("p(X)<-q(X,Y),junk").plan);
  EXPECT_EQ(console.str(), "");

  // The rules still to come name the one that derives a missing table.
  const TempFile later("planning_later.txt", "p(X)<-r(X)\nr(X)<-n(X)\n\nn(v)\n5\n");
  TestSession session(later.name());
  session.fill_table();
  session.fill_Graph();
  const PendingRules pending(session.program.schedule);
  const RuleLine& reader = session.program.rules[0];
  EXPECT_FALSE(plan_rule(session.db, reader, {.pending = &pending}, session.session.diagnostics).plan);
  EXPECT_NE(session.errors.str().find("line 2"), std::string::npos) << session.errors.str();

  // A stand-in takes the place of a table the catalog lacks.
  Table stand_in = Table::with_header("r", {"1", "2"});
  const StandIns stand_ins{{"r", &stand_in}};
  const PlanResult planned =
      plan("p(X)<-r(X,Y)", {.projection = HeadProjection::by_head_variables, .stand_ins = &stand_ins});
  ASSERT_TRUE(planned.plan);
  EXPECT_EQ(planned.plan->atoms[0].source, &stand_in);
  EXPECT_FALSE(plan("p(X)<-r(X,Y)").plan);
}

TEST_F(Planning, HintsSpendTheDiagnosticsSearchBudget) {
  // A missing table near a stored one gets a hint while the budget lasts.
  ASSERT_FALSE(plan("p(X)<-nn(X)").plan);
  EXPECT_NE(run.errors.str().find("did you mean 'n'?"), std::string::npos) << run.errors.str();
  run.errors.str("");
  while (run.session.diagnostics.search_budget().spend(SearchBudget::kBytes)) {
  }
  ASSERT_FALSE(plan("p(X)<-nn(X)").plan);
  EXPECT_EQ(run.errors.str().find("did you mean"), std::string::npos) << run.errors.str();
}

TEST_F(Planning, TermsViewTheRuleAndTheRenamedNamesAcrossMovesOfThePlan) {
  // The atoms' terms and constants view the rule line; a negated atom's
  // variable that an equality renamed views a name the plan holds, which
  // must move with it.
  std::vector<RulePlan> plans;
  const RulePlan* plan_moved = moved_plan("p(X)<-q(X,Y),Z=X,!q(Z,\"x\")", plans);
  ASSERT_TRUE(plan_moved) << run.errors.str();
  const RulePlan& moved = *plan_moved;
  ASSERT_EQ(moved.negations.size(), 1U);
  const AtomReading negation = moved.negations[0].read();
  EXPECT_EQ(negation.terms, (std::vector<std::string_view>{"X", "\"x\""}));
  EXPECT_EQ(negation.constants, (std::vector<std::pair<int32_t, std::string_view>>{{1, "x"}}));
  EXPECT_EQ(moved.atoms[0].read().terms, (std::vector<std::string_view>{"X", "Y"}));
}

TEST_F(Planning, StepsViewTheRuleOrANameThePlanHoldsAcrossMovesOfThePlan) {
  // A step's column and value view the rule line, the text between a
  // constant's quotes included; a column that an equality renamed views a
  // name the plan holds, which must move with it.
  std::vector<RulePlan> plans;
  const RulePlan* plan_moved = moved_plan("p(X)<-q(X,Y),\"7\"=X,Z=Y,Z>1,X<9", plans);
  ASSERT_TRUE(plan_moved) << run.errors.str();
  const RulePlan& moved = *plan_moved;
  const std::string_view line = rule[0].text();
  const auto in_line = [&line](std::string_view text) {
    return text.data() >= line.data() && text.data() + text.size() <= line.data() + line.size();
  };
  ASSERT_EQ(moved.steps.size(), 3U);
  const std::vector<std::pair<std::string_view, std::string_view>> expected{{"X", "7"}, {"Y", "1"}, {"X", "9"}};
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(moved.steps[k].column, expected[k].first) << k;
    EXPECT_EQ(moved.steps[k].value, expected[k].second) << k;
    EXPECT_TRUE(in_line(moved.steps[k].value)) << k;
    // Only the renamed column is the plan's own.
    EXPECT_EQ(in_line(moved.steps[k].column), k != 1) << k;
  }
  EXPECT_EQ(moved.steps[0].number, 7);
}

// What the head keeps of each joined column, for a plan of few joined
// columns and for ones of more than a few, up to a word's worth of answers
// and past it, by the head's text (a substring test) and by its variables
// (whole variables).
TEST_F(Planning, KeepsAnswersForEveryJoinedColumnOfFewOrManyColumns) {
  for (const int atoms : {3, static_cast<int>(RulePlan::kFewJoined) + 4, 64, 65, 70}) {
    std::string body;
    for (int k = 0; k < atoms; ++k) body += (k ? ",n(V" : "n(V") + std::to_string(k) + ")";
    for (const HeadProjection projection : {HeadProjection::by_head_text, HeadProjection::by_head_variables}) {
      const PlanResult planned = plan("p(V1,V2)<-" + body, {.projection = projection});
      ASSERT_TRUE(planned.plan) << atoms << ": " << run.errors.str();
      ASSERT_EQ(planned.plan->joined_columns.size(), static_cast<size_t>(atoms));
      for (const std::string& column : planned.plan->joined_columns) {
        EXPECT_EQ(planned.plan->keeps(column), column == "V1" || column == "V2") << atoms << " " << column;
      }
    }
    // The last joined column, whose answer is the last one held.
    std::string last = "V";
    last += std::to_string(atoms - 1);
    const PlanResult to_last = plan("p(V1," + last + ")<-" + body, {.projection = HeadProjection::by_head_variables});
    ASSERT_TRUE(to_last.plan) << atoms << ": " << run.errors.str();
    for (const std::string& column : to_last.plan->joined_columns) {
      EXPECT_EQ(to_last.plan->keeps(column), column == "V1" || column == last) << atoms << " " << column;
    }
    // By the text, a name within a head variable is kept too.
    const PlanResult by_text = plan("p(V12)<-" + body);
    ASSERT_TRUE(by_text.plan);
    for (const std::string& column : by_text.plan->joined_columns) {
      EXPECT_EQ(by_text.plan->keeps(column), column == "V1" || column == "V12") << atoms << " " << column;
    }
    // A name an atom holds twice is joined twice, and both answer alike;
    // a name no atom has is tested on the head's text or its variables.
    const PlanResult twice = plan("p(V2,W)<-q(V2,V2)," + body + ",W=4");
    ASSERT_TRUE(twice.plan) << run.errors.str();
    EXPECT_EQ(std::count(twice.plan->joined_columns.begin(), twice.plan->joined_columns.end(), "V2"), 2);
    for (const std::string& column : twice.plan->joined_columns) {
      EXPECT_EQ(twice.plan->keeps(column), column == "V2" || column == "W") << atoms << " " << column;
    }
    EXPECT_TRUE(twice.plan->keeps("p("));
    EXPECT_FALSE(twice.plan->keeps("X"));
  }
}
