#include <utility>

#include "table/table.h"

Table Table::project(std::vector<int32_t> columns) const {
  Table result(name + "_project");
  Matrix& to = result.matrix;
  to.set_size(matrix.get_x(), static_cast<int32_t>(columns.size()));
  if (columns.empty()) return result;
  // The rows keep their numbers, down to the operand's first empty column-0
  // cell, whatever the list holds.
  const int32_t end = matrix.used_rows();
  std::vector<std::string_view> row(columns.size());
  for (int32_t r = 0; r < end; ++r) {
    for (size_t k = 0; k < columns.size(); ++k) row[k] = matrix.get(r, columns[k]);
    to.put_row(r, row);
  }
  return result;
}
