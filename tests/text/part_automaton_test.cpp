#include "text/part_automaton.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/substring_index.h"

namespace {

std::string random_text(std::mt19937& random, size_t longest, std::string_view alphabet) {
  std::string text;
  for (size_t k = random() % (longest + 1); k > 0; --k) text += alphabet[random() % alphabet.size()];
  return text;
}

std::vector<bool> found_by_find(std::string_view text, const std::vector<std::string_view>& parts) {
  std::vector<bool> found;
  for (const std::string_view part : parts) found.push_back(text.find(part) != std::string_view::npos);
  return found;
}

// Parts that share prefixes, end inside one another, repeat, are empty or
// longer than the text, over bytes above 127 too.
TEST(PartAutomaton, FindsWhatFindFinds) {
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    const std::string text = random_text(random, 60, "ab\xff");
    std::vector<std::string> stored;
    for (int k = static_cast<int>(random() % 40); k > 0; --k) stored.push_back(random_text(random, 7, "ab\xff"));
    const std::vector<std::string_view> parts(stored.begin(), stored.end());
    const std::optional<PartAutomaton> automaton = PartAutomaton::of(parts, 1000);
    ASSERT_TRUE(automaton.has_value());
    ASSERT_EQ(automaton->occurrences_in(text), found_by_find(text, parts)) << text;
  }
}

// A node per distinct prefix: "abc" and "abd" take four besides the root.
TEST(PartAutomaton, IsMadeOnlyWithinItsNodeLimit) {
  const std::vector<std::string_view> parts{"abc", "abd", "ab", ""};
  EXPECT_FALSE(PartAutomaton::of(parts, 3).has_value());
  const std::optional<PartAutomaton> automaton = PartAutomaton::of(parts, 4);
  ASSERT_TRUE(automaton.has_value());
  EXPECT_EQ(automaton->occurrences_in("xabdab"), (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(automaton->occurrences_in(""), (std::vector<bool>{false, false, false, true}));
}

// Past the bound of a direct search, many short parts go through their
// automaton and long distinct ones through the text's index; both answer as
// find does.
TEST(PartAutomaton, OccurrencesOfManyPartsAnswerAsFindDoes) {
  struct Case {
    size_t part_length;
    std::string_view alphabet;
    bool by_automaton;
  };
  const Case cases[] = {{6, "ab", true}, {60, "abcdefgh", false}};
  std::mt19937 random(7);
  for (const Case& shape : cases) {
    const std::string text = random_text(random, 20000, "abcdefgh") + std::string(20000, 'a');
    std::vector<std::string> stored;
    for (int k = 0; k < 3000; ++k) stored.push_back(random_text(random, shape.part_length, shape.alphabet));
    for (int k = 0; k < 50; ++k) {
      const size_t start = random() % (text.size() - shape.part_length);
      stored.push_back(text.substr(start, shape.part_length));
    }
    const std::vector<std::string_view> parts(stored.begin(), stored.end());
    EXPECT_EQ(PartAutomaton::of(parts, text.size() / 2).has_value(), shape.by_automaton);
    EXPECT_EQ(occurrences_of(text, parts), found_by_find(text, parts)) << shape.part_length;
  }
}

}  // namespace
