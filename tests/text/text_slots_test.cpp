// The slots of texts: every text added is found at its place through the
// table's growth, and a text never added is not, including texts that differ
// by a last byte, a NUL or their length.

#include "text/text_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextSlots, FindsEveryTextAddedAtItsPlaceAndNoOther) {
  std::vector<std::string> texts = {"", "a", std::string("a\0", 2), "ab", "b"};
  for (int k = 0; k < 3000; ++k) texts.push_back(std::string("t").append(std::to_string(k)));
  const auto text_at = [&texts](uint32_t place) { return std::string_view(texts[place]); };
  TextSlots slots;
  EXPECT_EQ(slots.find("a", text_at), TextSlots::kNone);
  for (uint32_t place = 0; place < texts.size(); ++place) {
    slots.add(place, text_at);
    // What was added so far is found, and the next is not yet.
    EXPECT_EQ(slots.find(texts[place], text_at), place);
    EXPECT_EQ(slots.find(texts[place / 2], text_at), place / 2);
    if (place + 1 < texts.size()) {
      EXPECT_EQ(slots.find(texts[place + 1], text_at), TextSlots::kNone) << place;
    }
  }
  for (const std::string& absent : std::vector<std::string>{"t3000", "t", "t10x", "abc", "A", std::string("\0", 1)}) {
    EXPECT_EQ(slots.find(absent, text_at), TextSlots::kNone) << absent;
  }
}

}  // namespace
