#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

#include "table/row_index.h"
#include "table/row_range.h"
#include "table/table.h"

namespace {

// Room for every used row of both operands, as far as a grid can hold.
int32_t union_capacity(int32_t left_rows, int32_t right_rows) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{left_rows} + right_rows,
                                                std::numeric_limits<int32_t>::max()));
}

// The left rows a right data row can equal. Its column-0 cell is not empty,
// so neither is theirs; and a right operand wider than the left one never
// equals any row.
std::vector<int32_t> comparable_left_rows(const Matrix& left, const Matrix& right) {
  if (right.get_y() > left.get_y() || left.get_y() == 0) return {};
  return rows_with_cells(left, {0});
}

}  // namespace

Table Table::unio(const Table& other) const {
  const Matrix& right = other.matrix;
  Table result(name + "<- UNIO ->" + other.name);
  Matrix& to = result.matrix;
  to.set_size(union_capacity(matrix.get_x(), right.get_x()), matrix.get_y());
  const int32_t used = matrix.used_rows();
  for (int32_t r = 0; r < used; ++r) to.copy_cells(r, 0, matrix, r, 0, matrix.get_y());
  std::vector<int32_t> columns(matrix.get_y());
  std::iota(columns.begin(), columns.end(), 0);
  const RowIndex left_rows(matrix, columns, comparable_left_rows(matrix, right));
  const int32_t width = std::min(matrix.get_y(), right.get_y());
  const int32_t right_end = data_rows_end(right);
  int32_t next = used;
  RowKey key;
  for (int32_t o = 1; o < right_end; ++o) {
    read_key(right, o, columns, key);
    if (!left_rows.contains(key)) to.copy_cells(next++, 0, right, o, 0, width);
  }
  return result;
}
