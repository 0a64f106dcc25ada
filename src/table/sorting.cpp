#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "table/row_range.h"
#include "table/table.h"

namespace {

// A data row's column-0 text, with its first eight bytes packed into a
// number that orders like them, so that most comparisons never reach the
// text itself.
struct SortKey {
  uint64_t prefix;
  std::string_view text;
  int32_t row;
};

SortKey sort_key(const Matrix& grid, int32_t row) {
  const std::string_view text = grid.get(row, 0);
  uint64_t prefix = 0;
  for (size_t k = 0; k < sizeof prefix; ++k) {
    prefix = prefix << 8 | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0u);
  }
  return {prefix, text, row};
}

// Byte order with bytes as unsigned values; std::string_view compares so.
bool key_less(const SortKey& a, const SortKey& b) {
  return a.prefix != b.prefix ? a.prefix < b.prefix : a.text < b.text;
}

// Moves the cells of row i of `from` into row out of `to`.
void move_row(Matrix& from, int32_t i, Matrix& to, int32_t out) {
  for (int32_t j = 0; j < from.get_y(); ++j) to.at(out, j) = std::move(from.at(i, j));
}

}  // namespace

void Table::sort_rows() {
  // Cells of the grid's own, in row order: copying a view's rows in that
  // order reads its store in order, and the moves below then gather from
  // the compact copy.
  matrix.own_cells();
  const int32_t end = data_rows_end(matrix);
  std::vector<SortKey> keys;
  keys.reserve(static_cast<size_t>(end - 1));
  for (int32_t r = 1; r < end; ++r) keys.push_back(sort_key(matrix, r));
  // Stable: rows with equal column-0 text keep their order.
  std::stable_sort(keys.begin(), keys.end(), key_less);
  // Rebuilding the grid leaves every row past the data rows empty.
  Matrix sorted(matrix.get_x(), matrix.get_y());
  if (matrix.get_x() > 0) move_row(matrix, 0, sorted, 0);
  for (size_t k = 0; k < keys.size(); ++k) {
    move_row(matrix, keys[k].row, sorted, static_cast<int32_t>(k + 1));
  }
  matrix = std::move(sorted);
}
