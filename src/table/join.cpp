#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

#include "table/row_index.h"
#include "table/table.h"

namespace {

// Two columns of the same name: `first` in the left operand, `second` in the
// right one. Equality looks at `second` alone, so finding my_pair(-1, k)
// among the shared columns tells whether right column k is shared.
struct my_pair : std::pair<int32_t, int32_t> {
  my_pair(int32_t left, int32_t right) : std::pair<int32_t, int32_t>(left, right) {}
  bool operator==(const my_pair& other) const { return second == other.second; }
};

constexpr int32_t kProductCapacity = 10000;

// A grid without rows has no header; its column names read as empty.
std::string_view header_cell(const Matrix& grid, int32_t j) {
  return grid.get_x() > 0 ? grid.get(0, j) : std::string_view();
}

// Every pair of equally named columns, in left-then-right column order.
std::vector<my_pair> shared_columns(const Matrix& left, const Matrix& right) {
  std::vector<my_pair> same;
  for (int32_t i = 0; i < left.get_y(); ++i) {
    for (int32_t j = 0; j < right.get_y(); ++j) {
      if (header_cell(left, i) == header_cell(right, j)) same.emplace_back(i, j);
    }
  }
  return same;
}

// The right columns that the result keeps: those that no shared pair names.
std::vector<int32_t> kept_right_columns(const std::vector<my_pair>& same, int32_t right_width) {
  std::vector<int32_t> kept;
  for (int32_t k = 0; k < right_width; ++k) {
    if (std::find(same.begin(), same.end(), my_pair(-1, k)) == same.end()) kept.push_back(k);
  }
  return kept;
}

[[noreturn]] void too_many_rows() {
  throw std::length_error("table: a result of this many rows does not fit a grid");
}

// The row capacity for `rows` data rows: at least `minimum`, and always
// room for every row beside the header.
int32_t capacity_for(int32_t minimum, int64_t rows) {
  const int64_t capacity = std::max<int64_t>(minimum, rows + 1);
  if (capacity > std::numeric_limits<int32_t>::max()) too_many_rows();
  return static_cast<int32_t>(capacity);
}

// A result with room for `rows` data rows (and at least `minimum` rows of
// capacity) whose header is the left column names followed by the names of
// the right columns in `right_columns`.
Table start_result(std::string name, const Matrix& left, const Matrix& right,
                   const std::vector<int32_t>& right_columns, int32_t minimum, int64_t rows) {
  Table result(std::move(name));
  Matrix& to = result.get_matrix();
  to.set_size(capacity_for(minimum, rows),
              left.get_y() + static_cast<int32_t>(right_columns.size()));
  for (int32_t c = 0; c < left.get_y(); ++c) to.at(0, c) = header_cell(left, c);
  for (size_t k = 0; k < right_columns.size(); ++k) {
    to.at(0, left.get_y() + static_cast<int32_t>(k)) = header_cell(right, right_columns[k]);
  }
  return result;
}

// Row `out` of `to` becomes left row i followed by the `right_columns` cells
// of right row j.
void write_combined_row(Matrix& to, int32_t out, const Matrix& left, int32_t i,
                        const Matrix& right, int32_t j, const std::vector<int32_t>& right_columns) {
  to.copy_cells(out, 0, left, i, 0, left.get_y());
  for (size_t k = 0; k < right_columns.size(); ++k) {
    to.copy_cells(out, left.get_y() + static_cast<int32_t>(k), right, j, right_columns[k], 1);
  }
}

// Calls write(i, j) for every pair of a left data row i and a right row j
// that agree on all shared columns, ordered by left row, then right row. A
// pair needs a non-empty left cell in each shared column; leaving the right
// rows with an empty shared cell (the unstored ones included) out of the
// index enforces that.
template <typename Write>
void for_each_matching_pair(const Matrix& left, const Matrix& right, const std::vector<my_pair>& same,
                            Write&& write) {
  std::vector<int32_t> left_columns;
  std::vector<int32_t> right_columns;
  for (const my_pair& pair : same) {
    left_columns.push_back(pair.first);
    right_columns.push_back(pair.second);
  }
  const RowIndex index(right, right_columns, rows_with_cells(right, right_columns));
  index.for_each_pair(left, left_columns, left.data_end(), write);
}

}  // namespace

Table Table::direct(const Table& other) const {
  const Matrix& right = other.matrix;
  const int32_t left_end = matrix.data_end();
  const int32_t right_end = right.data_end();
  std::vector<int32_t> right_columns(right.get_y());
  std::iota(right_columns.begin(), right_columns.end(), 0);
  const int64_t rows = int64_t{left_end - 1} * (right_end - 1);
  Table result = start_result(name + "<- DIRECT ->" + other.name, matrix, right, right_columns,
                              kProductCapacity, rows);
  int32_t out = 1;
  for (int32_t i = 1; i < left_end; ++i) {
    for (int32_t j = 1; j < right_end; ++j) {
      write_combined_row(result.matrix, out++, matrix, i, right, j, right_columns);
    }
  }
  return result;
}

Table Table::join(const Table& other) const {
  const std::vector<my_pair> same = shared_columns(matrix, other.matrix);
  if (same.empty()) return direct(other);
  // The right rows are read in the order of the matches. Through a list of
  // rows, each read would wait for a second load from memory; a copy of the
  // listed rows costs less.
  Matrix right = other.matrix;
  if (right.lists_rows()) right.own_cells();
  const std::vector<int32_t> right_columns = kept_right_columns(same, right.get_y());
  // Each row is written as its match is found, while the right row is still
  // in the cache; the capacity, which depends on the number of rows, is set
  // once they are all written.
  Table result = start_result(name + "<- JOIN ->" + other.name, matrix, right, right_columns,
                              std::numeric_limits<int32_t>::max(), 0);
  int32_t out = 1;
  for_each_matching_pair(matrix, right, same, [&](int32_t i, int32_t j) {
    if (out == std::numeric_limits<int32_t>::max()) too_many_rows();
    write_combined_row(result.matrix, out++, matrix, i, right, j, right_columns);
  });
  result.matrix.set_x(capacity_for(matrix.get_x(), out - 1));
  return result;
}
