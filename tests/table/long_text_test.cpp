#include "table/long_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Held {
  LongText* block;
  std::string text;
  int shares;
};

// Texts enough to fill several chunks, shared and let go of in a random
// order, the last share of each before or after its neighbours': every block
// keeps its bytes while a share is left, whatever the others do.
TEST(LongText, EachTextKeepsItsBytesWhileAShareIsLeft) {
  std::mt19937 rng(5);
  std::vector<Held> held;
  for (int i = 0; i < 60000; ++i) {
    // Now and then one too large to be carved from a chunk.
    const size_t size = i % 5000 == 0 ? 300000 : 16 + rng() % 200;
    std::string text(size, static_cast<char>('a' + i % 26));
    text += std::to_string(i);
    held.push_back({LongText::make(text), text, 1});
    if (rng() % 3 == 0) {
      held.back().block->share();
      ++held.back().shares;
    }
    // Let go of a random earlier share from time to time.
    if (rng() % 2 == 0 && !held.empty()) {
      Held& victim = held[rng() % held.size()];
      if (victim.shares > 0) {
        victim.block->release();
        --victim.shares;
      }
    }
  }
  for (const Held& h : held) {
    if (h.shares > 0) {
      EXPECT_EQ(std::string_view(h.block->bytes(), h.text.size()), h.text);
    }
  }
  for (Held& h : held) {
    while (h.shares-- > 0) h.block->release();
  }
}

}  // namespace
