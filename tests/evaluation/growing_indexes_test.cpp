// Holds the growing indexes of a fixpoint's tables to one index made anew
// over the rows a view reads: as the table grows a batch at a time, each view
// of a round (without the newest rows, and with them, asked for in either
// order, now and then an earlier one) must find exactly the pairs that an
// index of its rows finds, and never a row past its end.

#include "evaluation/growing_indexes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// The pairs of the probe's rows with the indexed rows that hold their keys.
Pairs pairs_of(RowIndexParts parts, const Matrix& probe, const std::vector<int32_t>& probe_columns) {
  Pairs found;
  for (const RowIndex* part : parts) {
    part->for_each_pair(probe, probe_columns, probe.data_end(),
                        [&](int32_t i, int32_t j) { found.emplace_back(i, j); });
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The same pairs through one index over the rows before `end`.
Pairs expected_pairs(const Matrix& grid, const std::vector<int32_t>& columns, int32_t end, const Matrix& probe,
                     const std::vector<int32_t>& probe_columns) {
  std::vector<int32_t> rows;
  for (int32_t i = 1; i < end; ++i) {
    if (std::none_of(columns.begin(), columns.end(), [&](int32_t j) { return grid.cell_at(i, j).empty(); })) {
      rows.push_back(i);
    }
  }
  const RowIndex index(grid, columns, rows);
  const RowIndex* const one[] = {&index};
  return pairs_of(one, probe, probe_columns);
}

class GrowingTable {
 public:
  explicit GrowingTable(unsigned seed) : random(seed) {
    table.get_matrix().set_size(kCapacity, 2);
    table.set_column_name("a", 0);
    table.set_column_name("b", 1);
    probe.get_matrix().set_size(40, 2);
    probe.set_column_name("a", 0);
    probe.set_column_name("b", 1);
    for (int32_t i = 1; i < 40; ++i) probe.get_matrix().put_row(i, std::vector<std::string>{cell(), cell()});
  }

  // Appends up to `most` rows (first cells never empty); returns the end.
  int32_t grow(int32_t most) {
    const int32_t rows = std::uniform_int_distribution<int32_t>(0, most)(random);
    for (int32_t k = 0; k < rows && end + 1 < kCapacity; ++k) {
      table.get_matrix().put_row(end++, std::vector<std::string>{cell(), random() % 5 ? cell() : std::string()});
    }
    return end;
  }

  // The view of the rows before `view_end`, read through `indexes`, must
  // find the pairs of an index of those rows, on every choice of columns.
  void check(GrowingIndexes& indexes, int32_t view_end) {
    Table view = table;
    view.get_matrix().set_x(view_end);
    indexes.read_as(&view, table, view_end);
    for (const std::vector<int32_t>& columns : {std::vector<int32_t>{0}, {1}, {1, 0}}) {
      const Pairs got = pairs_of(indexes.parts(&view, columns), probe.get_matrix(), columns);
      ASSERT_EQ(got, expected_pairs(table.get_matrix(), columns, view_end, probe.get_matrix(), columns))
          << "rows before " << view_end << ", columns " << columns.size();
    }
    indexes.forget_views();
  }

  std::mt19937& rng() { return random; }

 private:
  static constexpr int32_t kCapacity = 2000;
  std::string cell() { return std::to_string(random() % 12); }

  std::mt19937 random;
  Table table{"t"};
  Table probe{"probe"};
  int32_t end = 1;
};

TEST(GrowingIndexes, EveryViewFindsThePairsOfAnIndexOfItsRows) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    GrowingTable table(seed);
    GrowingIndexes indexes;
    int32_t old_end = 1;
    for (int round = 0; round < 25; ++round) {
      // Batches that grow, then shrink, as a fixpoint's rounds do.
      const int32_t end = table.grow(round < 12 ? 8 << (round / 3) : 200 >> (round / 5));
      const bool old_first = table.rng()() % 2;
      table.check(indexes, old_first ? old_end : end);
      table.check(indexes, old_first ? end : old_end);
      if (table.rng()() % 4 == 0) table.check(indexes, 1 + static_cast<int32_t>(table.rng()() % end));
      old_end = end;
    }
  }
}

// A table read through no view has no index here.
TEST(GrowingIndexes, AnotherTableHasNoParts) {
  GrowingIndexes indexes;
  Table table("t");
  table.get_matrix().set_size(3, 1);
  table.set_column_name("a", 0);
  EXPECT_TRUE(indexes.parts(&table, {0}).empty());
}

}  // namespace
