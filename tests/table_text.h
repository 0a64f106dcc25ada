// What tests read of a table or a grid: its console form, its saved form, and
// its visible rows, so that every test spells an expected table alike.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "table/table.h"

// The console form (print) of a Table or a Matrix.
template <typename Printable>
std::string printed(const Printable& printable) {
  std::ostringstream out;
  printable.print(out);
  return out.str();
}

// The saved form (print_to) of a Table or a Matrix.
template <typename Printable>
std::string printed_to(const Printable& printable) {
  std::ostringstream out;
  printable.print_to(out);
  return out.str();
}

// The visible rows of a table, header included, each with its cells joined
// by ",".
inline std::vector<std::string> rows_of(const Table& table) {
  std::vector<std::string> rows;
  const Matrix& grid = table.get_matrix();
  for (int32_t i = 0; i < grid.visible_end(); ++i) {
    std::string row;
    for (int32_t j = 0; j < grid.get_y(); ++j) {
      if (j) row += ',';
      row += grid.get(i, j);
    }
    rows.push_back(row);
  }
  return rows;
}

// The cells of the visible rows of a table, header included, row by row.
inline std::vector<std::string> cells_of(const Table& table) {
  std::vector<std::string> cells;
  const Matrix& grid = table.get_matrix();
  for (int32_t i = 0; i < grid.visible_end(); ++i) {
    for (int32_t j = 0; j < grid.get_y(); ++j) cells.emplace_back(grid.get(i, j));
  }
  return cells;
}
