#include "text/name_positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

int32_t first_position(const std::vector<std::string>& names, std::string_view name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
}

// Lists with repeated names (each found at its first place), the empty name,
// long names and names not there, from a few names to many that collide.
TEST(NamePositions, FindsTheFirstPositionOfEachName) {
  std::mt19937 random(11);
  for (const size_t count : {0, 1, 3, 17, 1000, 5000}) {
    std::vector<std::string> names;
    for (size_t k = 0; k < count; ++k) {
      const size_t pick = random() % (count / 2 + 2);
      names.push_back(pick == 0 ? std::string()
                                : "column_" + std::string(pick % 7 == 0 ? 40 : 1, 'x') + std::to_string(pick));
    }
    const NamePositions index(names);
    for (const std::string& name : names) ASSERT_EQ(index.find(name, names), first_position(names, name)) << name;
    for (const std::string_view absent : {"column_", "Column_x1", "column_x", "zz"}) {
      EXPECT_EQ(index.find(absent, names), first_position(names, absent)) << absent;
    }
  }
  EXPECT_TRUE(NamePositions().empty());
  EXPECT_EQ(NamePositions().find("a", {}), -1);
}

}  // namespace
