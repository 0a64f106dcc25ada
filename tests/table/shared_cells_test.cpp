// Results of selections, projections and sorting share the cells of their
// operands, and copies share cells until written. These tests run random
// chains of operations and writes and compare every step with the literal
// row loops working on tables that share nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "table/literal_ops.h"
#include "table/random_tables.h"
#include "table/row_set.h"
#include "table/table.h"
#include "table_text.h"

namespace {

// A table with the same name and cells as `table` that shares none of them.
Table unshared_copy(const Table& table) {
  // Cells are written one at a time, so nothing is shared. Going up to stored_end also brings
  // along rows behind an empty column-0 cell, which a later write to that cell can make visible
  // again.
  const Matrix& from = table.get_matrix();
  Table copy(table.get_name());
  copy.get_matrix().set_size(from.get_x(), from.get_y());
  for (int32_t i = 0; i < from.stored_end(); ++i) {
    for (int32_t j = 0; j < from.get_y(); ++j) copy.get_matrix().at(i, j) = from.get(i, j);
  }
  return copy;
}

// Both forms of a table, as the console and the output file show it.
std::string both_forms(const Table& table) { return printed(table) + printed_to(table); }

// Applies one random operation or write to `shared` and the same through the
// row loops to `plain`; says what it did.
std::string random_step(RandomTables& random, Table& shared, Table& plain) {
  // This refers into `shared`, which most cases replace, so every size is read from it before the
  // assignment.
  const Matrix& m = shared.get_matrix();
  const int32_t column = random.below(m.get_y());
  // Five kinds of step have one number each and the default takes 5 and 6, so direct writes come
  // up twice as often as any other step.
  switch (random.below(7)) {
    case 0: {
      const std::string text = random.cell();
      shared = shared.select(column, text);
      plain = literal::select(plain, column, text);
      return "select " + std::to_string(column) + " '" + text + "'\n";
    }
    case 1: {
      const int32_t value = random.integer();
      const bool less = random.below(2);
      // One inclusive and one strict comparison, one in each direction, stand for the four integer
      // selections here.
      shared = less ? shared.select_less_equal(column, value) : shared.select_bigger(column, value);
      plain = less ? literal::select_less_equal(plain, column, value) : literal::select_bigger(plain, column, value);
      return std::string(less ? "<= " : "> ") + std::to_string(value) + " in " + std::to_string(column) + "\n";
    }
    case 2: {
      // At least one column is taken, because the next step draws a column below the width and a
      // width of zero would leave an empty range to draw from.
      std::vector<int32_t> columns(static_cast<size_t>(1 + random.below(3)));
      for (int32_t& c : columns) c = random.below(m.get_y());
      shared = shared.project(columns);
      plain = literal::project(plain, columns);
      return "project onto " + std::to_string(columns.size()) + " columns\n";
    }
    case 3:
      shared.sort_rows();
      literal::sort_rows(plain);
      return "sort\n";
    case 4: {
      const std::string name = random.column_name();
      shared.set_column_name(name, column);
      plain.set_column_name(name, column);
      return "rename column " + std::to_string(column) + " to '" + name + "'\n";
    }
    default: {
      // Any row of the capacity may be hit: the header, a data row or a spare row. An empty text
      // in column 0 hides the rows after it, and a text written there can reveal them.
      const int32_t row = random.below(m.get_x());
      const std::string text = random.cell();
      shared.get_matrix().at(row, column) = text;
      plain.get_matrix().at(row, column) = text;
      return "write '" + text + "' at " + std::to_string(row) + "," + std::to_string(column) + "\n";
    }
  }
}

TEST(SharedCellsTest, ChainsOfOperationsAndWritesMatchTheRowLoops) {
  RandomTables random(23);
  for (int round = 0; round < 3000; ++round) {
    const Table source = random.table("p", 1 + random.below(3));
    // A snapshot that shares nothing with `source`, taken before any step, so that a write leaking
    // through shared cells shows up in the last comparison of the round.
    const Table before = unshared_copy(source);
    Table shared = source;
    Table plain = unshared_copy(source);
    std::string steps = describe(source);
    // The loop runs down to 0 inclusive, so a round has one to six steps.
    for (int step = random.below(6); step >= 0; --step) {
      steps += random_step(random, shared, plain);
      SCOPED_TRACE(steps + describe(shared));
      ASSERT_TRUE(same_table(plain, shared));
      ASSERT_EQ(both_forms(plain), both_forms(shared));
      // same_table compares names, sizes and cells but never asks for the visible end, so that is
      // checked separately.
      ASSERT_EQ(plain.get_matrix().visible_end(), shared.get_matrix().visible_end());
    }
    SCOPED_TRACE(steps);
    ASSERT_TRUE(same_table(before, source));
  }
}

TEST(SharedCellsTest, BinaryOperationsReadSharedOperandsLikePlainOnes) {
  RandomTables random(29);
  for (int round = 0; round < 3000; ++round) {
    const Table source = random.table("p", 1 + random.below(3));
    Table shared = source;
    Table plain = unshared_copy(source);
    std::string steps = describe(source);
    for (int step = random.below(4); step >= 0; --step) steps += random_step(random, shared, plain);
    // One time in four the other operand is `source` itself, from which `shared` was made, so both
    // sides of an operation may read the same cells.
    const Table other = random.below(4) ? random.table("q", 1 + random.below(3)) : source;
    SCOPED_TRACE(steps + describe(shared) + describe(other));
    ASSERT_TRUE(same_table(literal::join(plain, other), shared.join(other)));
    ASSERT_TRUE(same_table(literal::join(other, plain), other.join(shared)));
    ASSERT_TRUE(same_table(literal::unio(plain, other), shared.unio(other)));
    ASSERT_TRUE(same_table(literal::unio(other, plain), other.unio(shared)));
    const Table shared_before = unshared_copy(shared);
    Table merged = shared;
    // The row set is built from the target's own rows before the merge, and the merge takes both
    // together.
    RowSet merged_rows(merged.get_matrix());
    merged.merge(other, merged_rows);
    Table expected = literal::unio(plain, other);
    // A merge changes its target in place and keeps the target's name, so the expected union is
    // given that name before comparing.
    expected.set_name(shared.get_name());
    ASSERT_TRUE(same_table(expected, merged));
    Table target = other;
    RowSet target_rows(target.get_matrix());
    target.merge(shared, target_rows);
    expected = literal::unio(other, plain);
    expected.set_name(other.get_name());
    ASSERT_TRUE(same_table(expected, target));
    // `merged` began as a copy of `shared` and was then written to, and `shared` was also read as
    // an operand; neither may change it.
    ASSERT_TRUE(same_table(shared_before, shared));
    // The loop covers the whole capacity, so the answers for the header and for empty spare rows
    // are compared too.
    for (int32_t row = 0; row < other.get_matrix().get_x(); ++row) {
      ASSERT_EQ(literal::has_row(plain, other, row), shared.has_row(other, row)) << "row " << row;
    }
    for (int32_t row = 0; row < shared.get_matrix().get_x(); ++row) {
      ASSERT_EQ(literal::has_row(other, plain, row), other.has_row(shared, row)) << "row " << row;
    }
  }
}

TEST(SharedCellsTest, WritesNeverReachTheTablesThatShareTheCells) {
  Table source = make_table("t", 6, {{"A", "B"}, {"1", "x"}, {"2", "y"}, {"3", "z"}});
  const Table copy = source;
  // Keeps the rows with 2 and 3, so row 1 of this result is row 2 of `source`, the very row that
  // is written next.
  const Table selected = source.select_bigger(0, 1);
  const Table projected = source.project({1});
  Table sorted = source;
  sorted.sort_rows();
  // Row 2 is also seen by the copy, the selection, the projection and the sorted table; each of
  // them must go on reading "y".
  source.get_matrix().at(2, 1) = "changed";
  source.set_column_name("renamed", 0);
  EXPECT_TRUE(same_table(make_table("t", 6, {{"A", "B"}, {"1", "x"}, {"2", "y"}, {"3", "z"}}), copy));
  EXPECT_TRUE(same_table(make_table("t_select_bigger", 6, {{"A", "B"}, {"2", "y"}, {"3", "z"}}), selected));
  EXPECT_TRUE(same_table(make_table("t_project", 6, {{"B"}, {"x"}, {"y"}, {"z"}}), projected));
  Table view = selected;
  view.get_matrix().at(1, 1) = "mine";
  // Row 3 of the view is skipped, so it stays empty, and the new cell sits behind that gap. The
  // expected table spells the gap out as a row of one empty cell.
  view.get_matrix().at(4, 0) = "new";
  EXPECT_TRUE(
      same_table(make_table("t_select_bigger", 6, {{"A", "B"}, {"2", "mine"}, {"3", "z"}, {""}, {"new"}}), view));
  EXPECT_TRUE(same_table(make_table("t_select_bigger", 6, {{"A", "B"}, {"2", "y"}, {"3", "z"}}), selected));
  EXPECT_TRUE(same_table(make_table("t", 6, {{"renamed", "B"}, {"1", "x"}, {"2", "changed"}, {"3", "z"}}), source));
  EXPECT_TRUE(same_table(make_table("t", 6, {{"A", "B"}, {"1", "x"}, {"2", "y"}, {"3", "z"}}), sorted));
}

TEST(SharedCellsTest, WritingOneGridKeepsTextsReadFromTheOthersValid) {
  Table source = make_table("t", 3, {{"A"}, {"a text longer than fifteen bytes"}});
  const Table selected = source.select(0, "a text longer than fifteen bytes");
  const CellText text = selected.get_matrix().get(1, 0);
  source.get_matrix().at(1, 0) = "other";
  Table copy = selected;
  copy.get_matrix().at(1, 0) = "mine";
  EXPECT_EQ(text, "a text longer than fifteen bytes");
  EXPECT_EQ(source.get_matrix().get(1, 0), "other");
}

}  // namespace
