/*
 * Counts warnings for a rule's body items: none for X>3 and X=5, three for junk, X=0 and X=Y.
 */
#include "evaluation/rule_warnings.h"

#include <gtest/gtest.h>

TEST(RuleWarnings, WarnsAboutItemsWithoutEffect) {
  const TableExists none = [](const std::string&) { return false; };
  EXPECT_TRUE(rule_warnings(read_rule_line("p(X)<-q(X),X>3,X=5", 1), none).empty());
  EXPECT_EQ(rule_warnings(read_rule_line("p(X)<-q(X),junk,X=0,X=Y", 1), none).size(), 3u);
}
