#include "table/matrix.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

std::string printed(const Matrix& m) {
  std::ostringstream out;
  m.print(out);
  return out.str();
}

std::string printed_to(const Matrix& m) {
  std::ostringstream out;
  m.print_to(out);
  return out.str();
}

// The 3-column example: header a, b, c; rows 1, 2, 3 and x with two empty cells.
Matrix example_grid() {
  Matrix m(5, 3);
  const char* cells[3][3] = {{"a", "b", "c"}, {"1", "2", "3"}, {"x", "", ""}};
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t j = 0; j < 3; ++j) m.at(i, j) = cells[i][j];
  }
  return m;
}

TEST(MatrixTest, PrintsTheUsedRowsInBothForms) {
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
  EXPECT_EQ(m.stored_rows(), 2);
  EXPECT_EQ(m.get(1, 1), "v");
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

}  // namespace
