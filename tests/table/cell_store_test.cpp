#include "table/cell_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A text for cell k, long (on the heap) for every third cell.
std::string text_of(size_t k) {
  const std::string text = "cell " + std::to_string(k);
  return k % 3 == 0 ? text + " with a text longer than fifteen bytes" : text;
}

// Grows `store` to `cells` in steps of `step`, giving each new cell its text
// and checking that growing left the cells before it as they were.
void grow_in_steps(CellStore& store, size_t cells, size_t step, std::vector<const Cell*>& where) {
  while (store.size() < cells) {
    const size_t from = store.size();
    store.grow_to(std::min(cells, from + step));
    for (size_t k = from; k < store.size(); ++k) {
      EXPECT_TRUE(store[k].empty()) << k;
      store[k] = text_of(k);
      where.push_back(&store[k]);
    }
  }
  for (size_t k = 0; k < cells; ++k) {
    ASSERT_EQ(&store[k], where[k]) << "cell " << k << " moved";
    ASSERT_EQ(store[k].view(), text_of(k));
  }
}

TEST(CellStore, GrowingKeepsEveryCellInPlaceAcrossSegments) {
  for (const size_t step : {1, 3, 16, 17, 100, 5000}) {
    CellStore store;
    std::vector<const Cell*> where;
    grow_in_steps(store, 5000, step, where);
  }
}

TEST(CellStore, AdjacentRunsAreTheCellsThemselves) {
  CellStore store;
  std::vector<const Cell*> where;
  grow_in_steps(store, 600, 7, where);
  const CellStore& reader = store;
  size_t runs = 0;
  for (size_t k = 0; k < 600; ++k) {
    EXPECT_NE(reader.adjacent(k, 1), nullptr) << k;
    for (size_t n = 1; k + n <= 600 && n <= 40; ++n) {
      Cell* run = store.adjacent(k, n);
      EXPECT_EQ(run, reader.adjacent(k, n));
      if (run == nullptr) continue;
      ++runs;
      for (size_t m = 0; m < n; ++m) ASSERT_EQ(&run[m], &store[k + m]) << k << "+" << m;
    }
  }
  EXPECT_GT(runs, 600u * 20);  // null is the exception: a run that crosses into a new segment
}

TEST(CellStore, TruncatedCellsGrowBackEmptyAndTheRestStay) {
  for (const size_t keep : {0, 1, 15, 16, 17, 48, 300}) {
    CellStore store;
    std::vector<const Cell*> where;
    grow_in_steps(store, 700, 50, where);
    store.truncate(keep);
    EXPECT_EQ(store.size(), keep);
    store.truncate(700);  // raising the size is growing's job: no change
    EXPECT_EQ(store.size(), keep);
    store.grow_to(700);
    for (size_t k = 0; k < 700; ++k) {
      ASSERT_EQ(&store[k], where[k]) << "cell " << k << " moved";
      ASSERT_EQ(store[k].view(), k < keep ? text_of(k) : "") << k << " after keeping " << keep;
    }
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    store.grow_to(20);
    EXPECT_TRUE(store[19].empty());
  }
}

}  // namespace
