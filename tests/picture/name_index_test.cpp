#include "picture/name_index.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

TEST(NameIndex, KeepsTheFirstOfEachNameInOrderAndFindsEveryOne) {
  struct Case {
    std::vector<std::string_view> given;
    std::vector<std::string_view> distinct;  // in the order they first came
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{"a"}, {"a"}},
      {{"q(X)", "p(X)", "q(X)", "t(X)", "p(X)"}, {"q(X)", "p(X)", "t(X)"}},
      {{"b", "a", "ab", "", "a", "", "ba"}, {"b", "a", "ab", "", "ba"}},
      {{"z", "z", "z"}, {"z"}},
      {{std::string_view("a\0b", 3), "a", std::string_view("a\0", 2)},
       {std::string_view("a\0b", 3), "a", std::string_view("a\0", 2)}},
  };
  for (const Case& c : cases) {
    const NameIndex index(c.given);
    ASSERT_EQ(index.size(), c.distinct.size());
    for (size_t k = 0; k < c.distinct.size(); ++k) {
      EXPECT_EQ(index.name(k), c.distinct[k]);
      EXPECT_EQ(index.at(c.distinct[k]), k);
    }
  }
}

TEST(NameIndex, AFoundNameIsTheWholeNameAndTheRestAreRefused) {
  const std::string texts = "p(X)q(X)";
  const NameIndex index({std::string_view(texts).substr(0, 4), std::string_view(texts).substr(4)});
  EXPECT_EQ(index.at(std::string("q(X)")), 1u);
  for (const char* missing : {"", "p", "p(X", "p(X) ", "q(Y)", "r(X)", "\xFF"}) {
    EXPECT_THROW(index.at(missing), std::out_of_range) << missing;
  }
}
