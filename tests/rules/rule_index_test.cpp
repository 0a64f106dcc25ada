// The rule index: which texts are heads and nodes, which tables rules
// derive, and the head a body atom probably meant, with several rules per
// table and per head, in an order unlike the sorted one.

#include "rules/rule_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cut_line.h"

namespace {

const RuleLines& lines() {
  static const RuleLines rules = cut_lines({
      "z(X)<-a(X)",
      "q(X,Y)<-z(X),b(Y)",
      "q(Y)<-c(Y)",
      "not a rule",
      "m(X)<-q(X,Y),!n(X)",
      "q(X,Y)<-q(Y,X)",
  });
  return rules;
}

TEST(RuleIndex, TellsHeadsNodesAndDerivedTables) {
  const RuleIndex index(lines());
  struct Case {
    std::string text;
    bool head;
    bool node;
    bool derived;  // read as a table name
  };
  const std::vector<Case> cases = {
      {"z(X)", true, true, false},         {"q(X,Y)", true, true, false}, {"q(Y)", true, true, false},
      {"a(X)", false, true, false},        {"b(Y)", false, true, false},  {"q(Y,X)", false, true, false},
      {"q(X)", false, false, false},       {"n(X)", false, false, false}, {"!n(X)", false, true, false},
      {"not a rule", false, false, false}, {"", false, false, false},     {"q", false, false, true},
      {"z", false, false, true},           {"m", false, false, true},     {"a", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.is_head(c.text), c.head) << c.text;
    EXPECT_EQ(index.is_node(c.text), c.node) << c.text;
    EXPECT_EQ(index.derives(c.text), c.derived) << c.text;
  }
}

TEST(RuleIndex, AnAtomWrittenLikeNoHeadMeansItsTablesFirstHead) {
  const RuleIndex index(lines());
  struct Case {
    std::string atom;
    const char* meant;  // null for none
  };
  const std::vector<Case> cases = {
      {"q(X)", "q(X,Y)"},  {"q(Y,X)", "q(X,Y)"}, {"q", "q(X,Y)"},   {"z(Y)", "z(X)"},
      {"q(X,Y)", nullptr}, {"q(Y)", nullptr},    {"a(X)", nullptr}, {"n(Y)", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string_view> meant = index.head_meant_by(c.atom);
    if (!c.meant) {
      EXPECT_FALSE(meant.has_value()) << c.atom;
    } else {
      ASSERT_TRUE(meant.has_value()) << c.atom;
      EXPECT_EQ(*meant, c.meant) << c.atom;
    }
  }
}

TEST(RuleIndex, TheFirstHeadOfATableIsTheFirstInFileOrderAmongMany) {
  // Many rules of one table, among those of others: the stable order keeps
  // the first rule's head, however the sort moves the others.
  std::vector<std::string> texts;
  for (int k = 0; k < 300; ++k) {
    texts.push_back(
        std::string("t").append(std::to_string(k % 7)).append("(V").append(std::to_string(k)).append(")<-s(X)"));
  }
  const RuleLines rules = cut_lines(texts);
  const RuleIndex index(rules);
  for (int table = 0; table < 7; ++table) {
    const std::string name = std::string("t").append(std::to_string(table));
    const std::optional<std::string_view> meant = index.head_meant_by(name + "(W)");
    ASSERT_TRUE(meant.has_value()) << name;
    EXPECT_EQ(*meant, std::string(name).append("(V").append(std::to_string(table)).append(")"));
  }
}

}  // namespace
