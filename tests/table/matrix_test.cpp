#include "table/matrix.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "table_text.h"

namespace {

// The 3-column example: header a, b, c; rows 1, 2, 3 and x with two empty cells.
Matrix example_grid() {
  Matrix m(5, 3);
  const char* cells[3][3] = {{"a", "b", "c"}, {"1", "2", "3"}, {"x", "", ""}};
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t j = 0; j < 3; ++j) m.at(i, j) = cells[i][j];
  }
  return m;
}

TEST(MatrixTest, PrintsTheVisibleRowsInBothForms) {
  const Matrix m = example_grid();
  EXPECT_EQ(printed(m), "a\tb\tc\t\n1\t2\t3\t\nx\t\t\t\n");
  EXPECT_EQ(printed_to(m), "(a,b,c)\n1,2,3\nx,,\n");
}

TEST(MatrixTest, PrintsTextsAndRowsBeyondAnOutputBlock) {
  // Texts around the size of the writer's block, and enough rows to fill
  // many blocks, come out whole and in order.
  Matrix m(4, 2);
  const std::string texts[] = {std::string(65535, 'p'), std::string(65536, 'q'), std::string(200000, 'r')};
  m.at(0, 0) = "k";
  m.at(0, 1) = texts[0];
  for (int32_t i = 1; i < 3; ++i) {
    m.at(i, 0) = texts[i];
    m.at(i, 1) = std::to_string(i);
  }
  EXPECT_EQ(printed(m), "k\t" + texts[0] + "\t\n" + texts[1] + "\t1\t\n" + texts[2] + "\t2\t\n");
  EXPECT_EQ(printed_to(m), "(k," + texts[0] + ")\n" + texts[1] + ",1\n" + texts[2] + ",2\n");
  Matrix tall(100001, 1);
  std::string expected = "(n)\n";
  tall.at(0, 0) = "n";
  for (int32_t i = 1; i < 100001; ++i) {
    tall.at(i, 0) = std::to_string(i);
    expected += std::to_string(i) + "\n";
  }
  EXPECT_EQ(printed_to(tall), expected);
}

// The printed forms of the visible rows written cell by cell: the oracles
// for the printers, which copy many cells at a time.
std::string console_cell_by_cell(const Matrix& m) {
  std::string text;
  for (int32_t i = 0; i < m.visible_end(); ++i) {
    for (int32_t j = 0; j < m.get_y(); ++j) text += std::string(m.get(i, j)) + "\t";
    text += "\n";
  }
  return text;
}

std::string file_cell_by_cell(const Matrix& m) {
  std::string text;
  for (int32_t i = 0; i < m.visible_end(); ++i) {
    for (int32_t j = 0; j < m.get_y(); ++j) text += std::string(j > 0 ? "," : "") + std::string(m.get(i, j));
    text += i == 0 ? ")\n" : "\n";
  }
  return "(" + text;
}

TEST(MatrixTest, PrintsWideRowsOfShortLongAndEmptyTextsAsCellByCell) {
  // 40 columns, more than one run of cells copied at once; texts of 0 to 40
  // bytes, across the 15 a cell keeps inline; enough rows for many output
  // blocks; and views that read rows and columns through lists.
  Matrix m(3001, 40);
  for (int32_t j = 0; j < 40; ++j) m.at(0, j) = std::string("c").append(std::to_string(j));
  for (int32_t i = 1; i < 3001; ++i) {
    for (int32_t j = 0; j < 40; ++j) {
      const int32_t size = (i * 7 + j * 13) % 41;
      std::string cell = j == 0 ? "r" : "";
      if (j == 0) cell += std::to_string(i);
      cell.append(static_cast<size_t>(size), j == 0 ? 'x' : static_cast<char>('a' + j % 26));
      m.at(i, j) = cell;
    }
  }
  std::vector<int32_t> rows;
  for (int32_t i = 3000; i >= 1; i -= 3) rows.push_back(i);
  const Matrix view = m.with_rows(rows);
  const Matrix narrow = view.with_columns({39, 0, 16, 15, 2}, view.visible_end());
  for (const Matrix* grid : std::vector<const Matrix*>{&m, &view, &narrow}) {
    ASSERT_EQ(printed(*grid), console_cell_by_cell(*grid));
    ASSERT_EQ(printed_to(*grid), file_cell_by_cell(*grid));
  }
}

TEST(MatrixTest, PrintingStopsAtTheFirstEmptyColumnZeroCell) {
  Matrix m = example_grid();
  m.at(2, 0) = "";
  m.at(3, 0) = "hidden";
  EXPECT_EQ(printed(m), "a\tb\tc\t\n1\t2\t3\t\n");
  EXPECT_EQ(printed_to(m), "(a,b,c)\n1,2,3\n");
}

TEST(MatrixTest, FreshGridsPrintOnlyWhatTheyHave) {
  EXPECT_EQ(printed(Matrix(4, 3)), "");
  EXPECT_EQ(printed_to(Matrix(4, 3)), "(,,)\n");
  for (const Matrix& empty : {Matrix(), Matrix(0, 3), Matrix(4, 0)}) {
    EXPECT_EQ(printed(empty), "");
    EXPECT_EQ(printed_to(empty), "");
  }
}

TEST(MatrixTest, ReadingAnUnstoredRowStoresNothing) {
  Matrix m(1000000, 2);
  m.at(1, 1) = "v";
  EXPECT_EQ(m.get(999999, 1), "");
  EXPECT_EQ(m.stored_end(), 2);
  EXPECT_EQ(m.get(1, 1), "v");
}

// The ends of the rows: the stored rows cut at the capacity, the data rows
// up to the first empty column-0 cell, the visible rows none without a header.
TEST(MatrixTest, RowEndsOfEveryKindOfGrid) {
  struct Case {
    const char* what;
    std::function<Matrix()> make;
    int32_t stored_end;
    int32_t data_end;
    int32_t visible_end;
  };
  const Case cases[] = {
      {"fresh", [] { return Matrix(4, 3); }, 0, 1, 0},
      {"no columns", [] { return Matrix(4, 0); }, 0, 1, 0},
      {"every stored row full", [] { return example_grid(); }, 3, 3, 3},
      {"an empty column-0 cell",
       [] {
         Matrix m = example_grid();
         m.at(2, 0) = "";
         m.at(3, 0) = "hidden";
         return m;
       },
       4, 2, 2},
      {"an empty header cell",
       [] {
         Matrix m = example_grid();
         m.at(0, 0) = "";
         return m;
       },
       3, 3, 0},
      {"capacity cut below the stored rows",
       [] {
         Matrix m = example_grid();
         m.set_x(2);
         return m;
       },
       2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Matrix m = c.make();
    EXPECT_EQ(m.stored_end(), c.stored_end);
    EXPECT_EQ(m.data_end(), c.data_end);
    EXPECT_EQ(m.visible_end(), c.visible_end);
  }
}

TEST(MatrixTest, CopiesAreIndependent) {
  const Matrix source = example_grid();
  Matrix copy = source;
  copy.at(1, 1) = "changed";
  copy.at(4, 2) = "new";
  EXPECT_EQ(source.get(1, 1), "2");
  EXPECT_EQ(source.get(4, 2), "");
  Matrix& alias = copy;
  copy = alias;
  EXPECT_EQ(copy.get(1, 1), "changed");
}

TEST(MatrixDeathTest, GuardsRowsBeforeColumns) {
  Matrix m(3, 2);
  EXPECT_DEATH(m.at(3, 0), "0 <= i && i < x");
  EXPECT_DEATH(m.at(0, -1), "0 <= j && j < y");
  EXPECT_DEATH(m.at(-1, 5), "0 <= i && i < x");
  EXPECT_DEATH(m.get(0, 2), "0 <= j && j < y");
}

// Rows of these widths straddle the store's segments in many ways. A second
// round of rows overwrites the first, short texts over long and long over
// short, in a grid whose store a copy shares.
TEST(MatrixTest, PutRowStoresEveryCellOfEveryWidth) {
  for (const int32_t width : {1, 3, 5, 16, 17}) {
    auto text = [](int32_t i, int32_t j, int round) {
      const std::string cell = std::to_string(i) + ":" + std::to_string(j);
      return (i + j + round) % 3 == 0 ? cell + " with more than fifteen bytes" : cell;
    };
    Matrix m(300, width);
    Matrix copy;
    std::vector<std::string> row(static_cast<size_t>(width));
    for (int round = 0; round < 2; ++round) {
      for (int32_t i = 0; i < 300; ++i) {
        for (int32_t j = 0; j < width; ++j) row[static_cast<size_t>(j)] = text(i, j, round);
        m.put_row(i, row);
      }
      if (round == 0) copy = m;
    }
    for (int32_t i = 0; i < 300; ++i) {
      for (int32_t j = 0; j < width; ++j) {
        ASSERT_EQ(m.get(i, j), text(i, j, 1)) << width << " columns, row " << i;
        ASSERT_EQ(copy.get(i, j), text(i, j, 0)) << width << " columns, row " << i;
      }
    }
  }
}

// The first empty column-0 cell, found by reading every row.
int32_t scanned_data_end(const Matrix& m) {
  if (m.get_y() == 0) return 1;
  int32_t i = 1;
  while (i < m.get_x() && !m.get(i, 0).empty()) ++i;
  return i;
}

// The remembered end of the data rows follows every kind of change.
TEST(MatrixTest, DataEndFollowsEveryChange) {
  struct Case {
    const char* what;
    std::function<void(Matrix&)> change;
  };
  const Matrix source = example_grid();
  const Case cases[] = {
      {"a cell emptied", [](Matrix& m) { m.at(1, 0) = ""; }},
      {"a gap filled", [](Matrix& m) { m.at(3, 0) = "y"; }},
      {"a row put",
       [](Matrix& m) {
         m.put_row(3, std::vector<std::string>{"z", "", ""});
       }},
      {"cells copied", [&source](Matrix& m) { m.copy_cells(3, 0, source, 1, 0, 3); }},
      {"rows truncated", [](Matrix& m) { m.truncate_rows(2); }},
      {"capacity cut", [](Matrix& m) { m.set_x(2); }},
      {"capacity raised past stored rows",
       [](Matrix& m) {
         m.set_x(3);
         (void)m.data_end();
         m.ensure_rows(5);
       }},
      {"rows reordered", [](Matrix& m) { m.reorder_rows({2}); }},
      {"grid rebuilt", [](Matrix& m) { m.set_size(5, 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix m = example_grid();
    m.at(3, 0) = "";
    m.at(4, 0) = "after the gap";
    ASSERT_EQ(m.data_end(), 3);
    c.change(m);
    EXPECT_EQ(m.data_end(), scanned_data_end(m));
    EXPECT_EQ(m.visible_end(), m.get(0, 0).empty() ? 0 : scanned_data_end(m));
  }
}

// An order that keeps every row in place leaves a grid reading its own store,
// or most of a shared one, on that store; any other reorder gives the grid a
// store of its own holding just its rows in the new order.
TEST(MatrixTest, ReorderKeepsTheStoreOnlyWhenNothingWouldChange) {
  struct Case {
    const char* what;
    std::function<Matrix(const Matrix&)> grid;
    std::vector<int32_t> order;
    bool same_store;
    const char* rows;
  };
  Matrix four(6, 3);
  const char* texts[5] = {"a", "1", "2", "3", "4"};
  for (int32_t i = 0; i < 5; ++i) four.at(i, 0) = texts[i];
  const Case cases[] = {
      {"own rows in place", [](const Matrix& m) { return m; }, {1, 2}, true, "(a,b,c)\n1,2,3\nx,,\n"},
      {"own rows swapped", [](const Matrix& m) { return m; }, {2, 1}, false, "(a,b,c)\nx,,\n1,2,3\n"},
      {"a view of every row",
       [](const Matrix& m) {
         return m.with_rows({1, 2});
       },
       {1, 2},
       true,
       "(a,b,c)\n1,2,3\nx,,\n"},
      {"a view of half the rows", [](const Matrix& m) { return m.with_rows({2}); }, {1}, true, "(a,b,c)\nx,,\n"},
      {"a view of a quarter of the rows",
       [&four](const Matrix&) { return four.with_rows({3}); },
       {1},
       false,
       "(a,,)\n3,,\n"},
      {"a view of no row", [](const Matrix& m) { return m.with_rows({}); }, {}, false, "(a,b,c)\n"},
      {"spare rows after the data rows",
       [](const Matrix& m) {
         Matrix spare = m;
         spare.at(4, 0) = "after the gap";
         return spare;
       },
       {1, 2},
       false,
       "(a,b,c)\n1,2,3\nx,,\n"},
  };
  const Matrix source = example_grid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix m = c.grid(source);
    const CellStore* before = m.store();
    m.reorder_rows(c.order);
    EXPECT_EQ(m.store() == before, c.same_store);
    EXPECT_EQ(printed_to(m), c.rows);
    EXPECT_EQ(m.stored_end(), 1 + static_cast<int32_t>(c.order.size()));
  }
}

// Views take the end of their data rows over from their grid only where it
// is the same; otherwise they find it themselves.
TEST(MatrixTest, ViewsKnowTheEndOfTheirDataRows) {
  struct Case {
    const char* what;
    std::function<void(Matrix&)> change;
  };
  const Case cases[] = {
      {"every row full", [](Matrix&) {}},
      {"an empty column-0 cell", [](Matrix& m) { m.at(2, 0) = ""; }},
      {"a hidden row past the capacity", [](Matrix& m) { m.set_x(3); }},
      {"an empty column-1 cell", [](Matrix& m) { m.at(1, 1) = ""; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Matrix m = example_grid();
    m.at(3, 0) = "w";
    c.change(m);
    (void)m.data_end();
    for (const Matrix& view :
         {m.with_rows({1, 2, 3}), m.with_rows({3, 1}), m.with_rows({}), m.with_columns({0, 1}, m.visible_end()),
          m.with_columns({1, 0}, m.visible_end()), m.with_columns({0}, 2)}) {
      EXPECT_EQ(view.data_end(), scanned_data_end(view));
    }
  }
}

}  // namespace
