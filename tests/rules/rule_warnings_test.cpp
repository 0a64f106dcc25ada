#include "rules/rule_warnings.h"

#include <gtest/gtest.h>

#include "cut_line.h"
#include "diagnostics/rule_messages.h"

namespace {

// Only "q" exists, and " b", a table whose name really begins with a blank.
const TableExists tables = [](const std::string& name) { return name == "q" || name == " b"; };

std::vector<std::pair<int, std::string>> warnings_of(const std::string& line) {
  std::vector<std::pair<int, std::string>> found;
  for (const Finding& finding : rule_findings(cut_line(line)[0], tables)) {
    found.emplace_back(finding.column, finding.message);
  }
  return found;
}

using Expected = std::vector<std::pair<int, std::string>>;

// A rule with exactly one finding: its column, message and kind.
struct OneFinding {
  const char* rule;
  int column;
  std::string message;
  bool error;
};

void expect_one_finding(const OneFinding& c) {
  const std::vector<Finding> found = rule_findings(cut_line(c.rule)[0], tables);
  ASSERT_EQ(found.size(), 1u) << c.rule;
  EXPECT_EQ(found[0].column, c.column) << c.rule;
  EXPECT_EQ(found[0].message, c.message) << c.rule;
  EXPECT_EQ(found[0].error, c.error) << c.rule;
}

}  // namespace

TEST(RuleWarnings, WarnsAboutItemsWithoutEffect) {
  const TableExists none = [](const std::string&) { return false; };
  EXPECT_TRUE(rule_findings(cut_line("p(X)<-q(X),X>3,X=5")[0], none).empty());
  EXPECT_EQ(rule_findings(cut_line("p(X)<-q(X),junk,X=0,X=Y")[0], none).size(), 3u);
}

TEST(RuleWarnings, CorrectRulesGetNone) {
  const char* rules[] = {
      "gp(X,Z)<-par(X,Y),par(Y,Z)",
      "p(X,Y)<-q(X,Z),r(Z,Y),X>3",
      "old(X,Z)<-gp(X,Z),age(X,A),A>=80",
      "p(X,Y)<-q(X),Y=5",
      "p(X)<-X=5,X>3",
      "t(X)<-q(X,'a'),q(X,7),X<=-2",
      "p(X,Y,X)<-q(X,Y)",
      "e(X)<-q(X),q(1,'b')",
      "hash(X)<-m(X,Y)#the rest, r(Y)",
      "big_course(C,T)<-course(C,T,K),K>=6",
      "review(D,F)<-senior_dept(D),F=2027",
      "p(X)<- b(X)",           // the table " b" exists
      "p(X)<-q(X),X> 3,X>3 ",  // a number may stand between blanks
  };
  for (const char* rule : rules) EXPECT_EQ(warnings_of(rule), Expected()) << rule;
}

TEST(RuleWarnings, BlanksArePartOfNames) {
  struct Case {
    const char* rule;
    Expected warnings;
  };
  const Case cases[] = {
      {" p(X)<-q(X)", {{1, message::head_name_with_blank(" p(X)", " p")}}},
      {"p (X)<-q(X)", {{2, message::head_name_with_blank("p (X)", "p ")}}},
      // The head keeps X by its substring test, as meant: only the blank is told.
      {"p( X)<-q(X)", {{3, message::term_with_blank(" X", "p( X)")}}},
      {"p(X)<- q(X)", {{7, message::atom_name_with_blank(" q(X)", " q")}}},
      // The head keeps no column, the evaluation's error.
      {"p(X)<-q(X ,Y)", {{10, message::term_with_blank("X ", "q(X ,Y)")}}},
      {"p(X)<-q(X),r(X) ", {{16, message::item_ends_with_blank("r(X) ")}}},
      {"p(X)<-q(X) # all", {{11, message::blank_before_comment("q(X) ", true)}}},
      {"p(X)<-q(X),X>1 # all", {{15, message::blank_before_comment("X>1 ", false)}}},
      {"p(X)<-q(X),X >1", {{13, message::comparison_column_with_blank("X >1", "X ")}}},
      {"p(X,Y)<-q(X),Y= 5", {{16, message::term_with_blank(" 5", "Y= 5")}}},
      {"p(X)<-q(X),X=<1", {{13, message::unknown_operator("X=<1", "=<", "", "1")}}},
      {"p(X)<-q(X),X!=1", {{13, message::plain_ignores_comparison("X!=1")}}},
      {"p(X)<-q(X),X==1", {{13, message::unknown_operator("X==1", "==", "", "1")}}},
      {"p(X)<-q(X),X=>1", {{13, message::unknown_operator("X=>1", "=>", "", "1")}}},
  };
  for (const Case& c : cases) {
    Expected sorted = c.warnings;
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
    EXPECT_EQ(warnings_of(c.rule), sorted) << c.rule;
  }
}

// What the run ignores is an error; what it reads as written, a warning.
TEST(RuleWarnings, IgnoredPartsAreErrorsAndSurprisesWarnings) {
  const OneFinding cases[] = {
      {"q(X,Y)<-q(X,Y)q(Y,X)", 15, message::atom_text_after_close("q(X,Y)q(Y,X)", "q(Y,X)"), true},
      {"r(X)<-q(X,Y)),Y>1", 13, message::atom_text_after_close("q(X,Y))", ")"), true},
      {"p(X)<-q(X).", 11, message::item_ends_with_period("q(X)."), true},
      {"p(X)<-q(X),X!=1", 13, message::plain_ignores_comparison("X!=1"), true},
      {"p(X)<-q(X),X=0", 12, message::binding_binds_nothing("X=0"), true},
      {"p(X)<-q(X),W>1", 12, message::comparison_column_missing("W>1", "W"), true},
      {"p(X)<-q(X,0)", 11, message::term_reads_as_zero("0", "q(X,0)"), false},
      {"p(X)<-q(X,-00)", 11, message::term_reads_as_zero("-00", "q(X,-00)"), false},
  };
  for (const OneFinding& c : cases) expect_one_finding(c);
}

// The forms that --recursive reads in the standard meaning of Datalog are
// told of in a plain run, at their columns, with what the plain run does: an
// error where it ignores the form, else a warning. Under --recursive they are
// plain Datalog and get no word.
TEST(RuleWarnings, FormsOfStandardDatalogAreToldOfInAPlainRun) {
  const OneFinding cases[] = {
      {"rep(X)<-q(X,X)", 13, message::plain_repeated_variable("X", "q(X,X)"), false},
      {"p(X)<-q(X,_)", 11, message::plain_anonymous_variable("q(X,_)"), false},
      {"p(X)<-q(X,\"a\")", 11, message::plain_double_quoted_term("\"a\""), false},
      {"p(X,\"y\")<-q(X)", 5, message::plain_double_quoted_term("\"y\""), false},
      {"p(X)<-q(X),!q(X)", 12, message::plain_negated_atom("!q(X)", "q"), false},
      {"p(X)<-q(X,Y),X<Y", 16, message::plain_compares_with_zero("X<Y", "Y"), false},
      {"p(X)<-q(X),X>=\"b\"", 15, message::plain_compares_with_zero("X>=\"b\"", "\"b\""), false},
      {"p(X)<-q(X,Y),X=Y", 14, message::plain_ignores_comparison("X=Y"), true},
      {"p(X)<-q(X),X='a'", 12, message::plain_ignores_comparison("X='a'"), true},
      {"p(X)<-q(X,Y),X!=Y", 15, message::plain_ignores_comparison("X!=Y"), true},
  };
  for (const OneFinding& c : cases) {
    expect_one_finding(c);
    EXPECT_TRUE(rule_findings(cut_line(c.rule)[0], tables, HeadProjection::by_head_variables).empty()) << c.rule;
  }
}

// A mistyped operator whose right side begins with an operator character is
// still read as a test of the column, by a right side that reads as 0: the
// message names that test, and the item stays an error.
TEST(RuleWarnings, AMistypedOperatorNamesTheTestTheRunApplies) {
  const std::string operators = "which is no operator (the operators are '>', '>=', '<', '<=' and '=')";
  const std::string reads_as_zero = " does not begin with a number and reads as 0";
  const OneFinding cases[] = {
      {"p(X)<-q(X),X<=>5", 13,
       "comparison 'X<=>5' uses '<=>', " + operators + "; the run applies 'X<=0', since the right side '>5'" +
           reads_as_zero,
       true},
      {"p(X)<-q(X),X>>5", 13,
       "comparison 'X>>5' uses '>>', " + operators + "; the run applies 'X>0', since the right side '>5'" +
           reads_as_zero,
       true},
      {"p(X)<-q(X),X<==5", 13,
       "comparison 'X<==5' uses '<==', " + operators + "; the run applies 'X<=0', since the right side '=5'" +
           reads_as_zero,
       true},
      // Without the column, or as a binding, the item does nothing.
      {"p(X)<-q(X),W<=>5", 13,
       "comparison 'W<=>5' uses '<=>', " + operators + "; it has no effect; the rule is evaluated without it", true},
      {"p(X)<-q(X),X==5", 13,
       "comparison 'X==5' uses '==', " + operators + "; it has no effect; the rule is evaluated without it", true},
      {"p(X)<-q(X),X>a", 14,
       "comparison 'X>a' compares with 'a', which is no number and reads as 0, so the run applies 'X>0' (the right "
       "side is always read as a number)",
       false},
  };
  for (const OneFinding& c : cases) expect_one_finding(c);
}

TEST(RuleWarnings, ComparisonsThatTestNothing) {
  struct Case {
    const char* rule;
    Expected warnings;
  };
  const Case cases[] = {
      {"p(X)<-q(X),W>1", {{12, message::comparison_column_missing("W>1", "W")}}},
      {"p(X)<-X>7,X=5", {{7, message::comparison_column_missing("X>7", "X")}}},
      {"p(X)<-q(X),X>a", {{14, message::comparison_value_not_number("X>a", "a", 0, "X>0")}}},
      {"p(X)<-q(X),X<Y", {{14, message::comparison_value_not_number("X<Y", "Y", 0, "X<0")}}},
      {"p(X)<-q(X),X<12b", {{14, message::comparison_value_not_number("X<12b", "12b", 12, "X<12")}}},
      {"p(X)<-q(X),W>",
       {{12, message::comparison_column_missing("W>", "W")},
        {14, message::comparison_value_not_number("W>", "", 0, "W>0")}}},
      {"p(X)<-q(X),junk", {{12, message::item_without_operator("junk")}}},
      {"p(X)<-q(X),X=0", {{12, message::binding_binds_nothing("X=0")}}},
  };
  for (const Case& c : cases) EXPECT_EQ(warnings_of(c.rule), c.warnings) << c.rule;
}

TEST(RuleWarnings, WhatTheHeadKeeps) {
  struct Case {
    const char* rule;
    Expected warnings;
  };
  const Case cases[] = {
      {"p(X,Z)<-q(X,Y)", {{5, message::head_term_unbound("Z")}}},
      {"p(X, Z)<-q(X,Y)", {{5, message::term_with_blank(" Z", "p(X, Z)")}, {5, message::head_term_unbound("Z")}}},
      {"p(X,'a')<-q(X)", {{5, message::head_term_unbound("'a'")}}},
      {"in_c(I)<-q(I,c)", {{14, message::column_kept_by_substring("c", "in_c(I)")}}},
      {"pX(Y)<-m(X,Y),n(X)", {{10, message::column_kept_by_substring("X", "pX(Y)")}}},
      {"s(Y,X)<-q(X,Y)", {{0, message::head_order_differs("s(Y,X)", "Y, X", "X, Y")}}},
      {"s(Y,X)<-q(X),Y=5", {{0, message::head_order_differs("s(Y,X)", "Y, X", "X, Y")}}},
      // The order is judged on the head's own variables alone: the column
      // the substring test adds has its own warning.
      {"pX(X,Y)<-q(Y,X)", {{0, message::head_order_differs("pX(X,Y)", "X, Y", "Y, X")}}},
      {"pY(X)<-q(Y,X)", {{10, message::column_kept_by_substring("Y", "pY(X)")}}},
      {"s(X,Y)<-q(Y),r(X,Y)", {{0, message::head_order_differs("s(X,Y)", "X, Y", "Y, X")}}},
      // A binding adds its column once, after the atoms' columns, at the
      // place of its first binding; a binding of an atom's column adds none.
      {"pZ(X)<-q(X),Z=5,Z=6", {{13, message::column_kept_by_substring("Z", "pZ(X)")}}},
      {"s(Y,X)<-Y=5,q(X),Y=6,X=7", {{0, message::head_order_differs("s(Y,X)", "Y, X", "X, Y")}}},
      {"s(Y,X)<-q(X,X),Y=5",
       {{0, message::head_order_differs("s(Y,X)", "Y, X", "X, X, Y")},
        {13, message::plain_repeated_variable("X", "q(X,X)")}}},
      // A head that keeps no column at all is the evaluation's error.
      {"d(W)<-q(X)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(warnings_of(c.rule), c.warnings) << c.rule;
}

TEST(RuleWarnings, CommentsAndLinesOutsideTheSyntaxAreNotJudged) {
  const RuleLines comment_lines = cut_line("#old(X)<-qq( X)");
  const RuleLine& comment = comment_lines[0];
  EXPECT_TRUE(comment.comment);
  EXPECT_FALSE(comment.is_rule());
  EXPECT_EQ(comment.problem(), "");
}
