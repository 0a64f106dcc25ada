/*
 * Writes small tables through write_sql_rows and compares the statements that load them: INSERT
 * with quoted values, COPY data for PostgreSQL, and one split text for DuckDB. two_rows supplies
 * cells with tabs, backslashes, a carriage return and an empty cell.
 */
#include "sql/sql_rows.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

Table two_rows() {
  Table table("t");
  Matrix& grid = table.get_matrix();
  // The size counts row 0 as well, so three rows leave 1 and 2 for data; these numbers come out as
  // ord.
  grid.set_size(3, 2);
  table.set_column_name("a", 0);
  table.set_column_name("b", 1);
  grid.put_row(1, std::vector<std::string>{"x\ty", "back\\slash\r"});
  grid.put_row(2, std::vector<std::string>{"\\.", ""});
  return table;
}

std::string rows_of(SqlDialect dialect, const Table& table) {
  std::ostringstream out;
  write_sql_rows(dialect, table, "datalog_t1", out);
  return out.str();
}

TEST(SqlRows, ValuesQuoteEveryCell) {
  EXPECT_EQ(rows_of(SqlDialect::sqlite, two_rows()),
            "INSERT INTO datalog_t1 (ord, c0, c1) VALUES\n"
            "(1, 'x\ty', replace('back\\\\slash\r', '\\\\', substr('\\\\', 1, 1))),\n"
            "(2, replace('\\\\.', '\\\\', substr('\\\\', 1, 1)), '');\n");
}

// COPY's text format escapes what it reads specially, so that no cell ends
// the data early or reads as another byte.
TEST(SqlRows, CopyEscapesBackslashTabAndCarriageReturn) {
  // The cell \. is written as \\. because a line holding only \. ends the data. The empty cell
  // stays an empty string, since COPY's default mark for NULL is \N.
  EXPECT_EQ(rows_of(SqlDialect::postgresql, two_rows()),
            "COPY datalog_t1 (ord, c0, c1) FROM STDIN;\n"
            "1\tx\\ty\tback\\\\slash\\r\n"
            "2\t\\\\.\t\n"
            "\\.\n");
}

TEST(SqlRows, DuckDbSplitsOneTextPerBatch) {
  const std::string rows = rows_of(SqlDialect::duckdb, two_rows());
  // DuckDB lists count from 1, so cells[1] fills c0.
  EXPECT_EQ(rows.find("INSERT INTO datalog_t1 (ord, c0, c1) SELECT 0 + ord, cells[1], cells[2] FROM "), 0u);
  EXPECT_NE(rows.find("string_split(replace('x\ty,back\\\\slash\r\n\\\\.,', "), std::string::npos);
}

TEST(SqlRows, ATableWithoutRowsWritesNothing) {
  Table table("t");
  // Room for many rows is not the same as having rows: none was put, so not even the head of a
  // statement may appear.
  table.get_matrix().set_size(1000, 1);
  table.set_column_name("a", 0);
  for (SqlDialect dialect : {SqlDialect::portable, SqlDialect::postgresql, SqlDialect::duckdb}) {
    EXPECT_EQ(rows_of(dialect, table), "");
  }
}

}  // namespace
