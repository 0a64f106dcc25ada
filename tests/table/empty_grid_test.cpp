/*
 * Runs table operations on grids that have no rows or no columns and checks the shape of what
 * comes back. The two empty grids and one normal table are built once and captured by reference,
 * and each case pairs an operation with its expected capacity, width and stored rows. Sorting
 * changes a table in place, so it comes after the cases have read the grids.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "table/random_tables.h"
#include "table/table.h"

namespace {

// Grids without rows or without columns have no column-0 cells: every
// operation must treat them as holding no rows, never reading outside.
TEST(EmptyGridTest, OperationsReadNothingOutsideTheGrid) {
  Table no_rows("e");
  no_rows.get_matrix().set_size(0, 2);
  Table no_columns("n");
  no_columns.get_matrix().set_size(3, 0);
  const Table normal = make_table("t", 4, {{"X", "Y"}, {"1", "2"}, {"3", "4"}});
  struct Case {
    const char* what;
    std::function<Table()> run;
    int32_t x;
    int32_t y;
    int32_t stored_end;
  };
  // A product here gets 10000 rows and, if it has columns, stores just its header, hence 1. A
  // union adds both capacities, so 3 + 4 gives 7. With no left header to copy, the right table's
  // two data rows land in rows 0 and 1.
  const Case cases[] = {
      {"select, no rows", [&] { return no_rows.select(1, "a"); }, 0, 2, 0},
      {"select_less, no rows", [&] { return no_rows.select_less(1, 5); }, 0, 2, 0},
      {"project, no rows",
       [&] {
         return no_rows.project({1, 0});
       },
       0, 2, 0},
      {"project onto no columns", [&] { return normal.project({}); }, 4, 0, 0},
      {"product, left without rows", [&] { return no_rows.direct(normal); }, 10000, 4, 1},
      {"product, right without columns", [&] { return normal.direct(no_columns); }, 10000, 2, 1},
      {"product, both without columns", [&] { return no_columns.join(no_columns); }, 10000, 0, 0},
      {"join, right without rows", [&] { return normal.join(no_rows); }, 10000, 4, 1},
      {"union, left without rows", [&] { return no_rows.unio(normal); }, 4, 2, 2},
      {"union, left without columns", [&] { return no_columns.unio(normal); }, 7, 0, 0},
      {"union, right without columns", [&] { return normal.unio(no_columns); }, 7, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Table result = c.run();
    EXPECT_EQ(result.get_matrix().get_x(), c.x);
    EXPECT_EQ(result.get_matrix().get_y(), c.y);
    EXPECT_EQ(result.get_matrix().stored_end(), c.stored_end);
  }
  for (Table* table : {&no_rows, &no_columns}) {
    table->sort_rows();
    EXPECT_EQ(table->get_matrix().stored_end(), 0);
  }
}

}  // namespace
