/*
 * Builds header-only tables, finds a row by linear scan, and prints the name ahead of the grid.
 */
#include "table/table.h"

#include <algorithm>

#include "table/row_equality.h"
#include "text/console_texts.h"

Table Table::with_header(std::string name, const std::vector<std::string>& columns) {
  Table table(std::move(name));
  // The grid needs its columns before set_column_name() can write into row 0.
  table.matrix.set_size(1, static_cast<int32_t>(columns.size()));
  for (size_t k = 0; k < columns.size(); ++k) table.set_column_name(columns[k], static_cast<int32_t>(k));
  return table;
}

void Table::set_column_name(std::string column_name, int32_t j) { matrix.at(0, j) = std::move(column_name); }

bool Table::has_row(const Table& other, int32_t row) const {
  const Matrix& theirs = other.get_matrix();
  // A wider row is never held, even when its extra cells are empty.
  if (theirs.get_y() > matrix.get_y()) return false;
  // Rows past the stored ones are all empty, so one of them, and row 1 at
  // the latest, stands for all.
  const int32_t last = std::min(matrix.get_x(), std::max(matrix.stored_end(), 1) + 1);
  // With 10 rows and stored_end() 3, last is 4: row 3 stands for rows 3 to 9.
  for (int32_t i = 1; i < last; ++i) {
    if (rows_equal(matrix, i, theirs, row)) return true;
  }
  return false;
}

void Table::print(std::ostream& out) const {
  out << console_text::kTableName << name << '\n';
  matrix.print(out);
}

void Table::print_to(std::ostream& out) const {
  out << name;
  matrix.print_to(out);
}
