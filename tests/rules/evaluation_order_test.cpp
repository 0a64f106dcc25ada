// The groups of the nodes a cycle left behind: each name finds its group,
// a name in two groups the first, and a name in none is on no cycle.

#include "rules/evaluation_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CycleGroups, EachNameFindsItsFirstGroup) {
  const std::vector<std::vector<std::string_view>> cycles = {{"a(X)", "b(X)"}, {"c(X)"}, {"a(X)", "d(X)"}, {""}};
  const CycleGroups groups(cycles);
  struct Case {
    std::string name;
    uint32_t group;
  };
  const std::vector<Case> cases = {{"a(X)", 0},
                                   {"b(X)", 0},
                                   {"c(X)", 1},
                                   {"d(X)", 2},
                                   {"", 3},
                                   {"a(Y)", CycleGroups::kNone},
                                   {"a", CycleGroups::kNone}};
  for (const Case& c : cases) EXPECT_EQ(groups.group(c.name), c.group) << c.name;
  EXPECT_TRUE(groups.on_same_cycle("a(X)", "b(X)"));
  EXPECT_FALSE(groups.on_same_cycle("a(X)", "d(X)"));
  EXPECT_FALSE(groups.on_same_cycle("a(X)", "c(X)"));
  EXPECT_FALSE(groups.on_same_cycle("x(X)", "x(X)"));
  EXPECT_TRUE(groups.on_same_cycle("c(X)", "c(X)"));
}

TEST(CycleGroups, ManyGroupsOfManyNodes) {
  std::vector<std::string> names;
  for (int k = 0; k < 5000; ++k) names.push_back(std::string("n").append(std::to_string(k)));
  std::vector<std::vector<std::string_view>> cycles(50);
  for (size_t k = 0; k < names.size(); ++k) cycles[k % 50].push_back(names[k]);
  const CycleGroups groups(cycles);
  for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(groups.group(names[k]), k % 50) << names[k];
  EXPECT_EQ(groups.group("n5000"), CycleGroups::kNone);
}

}  // namespace
