#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

#include "table/table.h"

namespace {

// Room for every row of both operands' capacity, as far as a grid can hold.
int32_t union_capacity(int32_t left_rows, int32_t right_rows) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{left_rows} + right_rows, std::numeric_limits<int32_t>::max()));
}

// Drops from `rows` (with their `hashes`) each row of `grid` that repeats an
// earlier one in its first `width` cells; the first of equal rows stays.
void keep_first_of_equal_rows(const Matrix& grid, int32_t width, std::vector<int32_t>& rows,
                              std::vector<uint64_t>& hashes) {
  RowSet seen(grid, width);
  seen.reserve(rows.size());
  size_t kept = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    if (!seen.insert(rows[k], hashes[k])) continue;
    rows[kept] = rows[k];
    hashes[kept++] = hashes[k];
  }
  rows.resize(kept);
  hashes.resize(kept);
}

}  // namespace

Table Table::distinct() const {
  Table result(name);
  const int32_t width = matrix.get_y();
  if (matrix.visible_end() == 0 || width == 0) return *this;
  // A single row repeats nothing: the copy shares the store it reads, with
  // the capacity a merge into an empty table would give it.
  if (matrix.data_end() <= 2 && matrix.stored_end() == matrix.data_end() && matrix.worth_keeping_as_is()) {
    result.matrix = matrix;
    result.matrix.set_x(union_capacity(1, matrix.get_x()));
    return result;
  }
  result.matrix.set_size(1, width);
  result.matrix.copy_cells(0, 0, matrix, 0, 0, width);
  RowSet rows(result.matrix);
  result.merge_distinct(*this, rows);
  return result;
}

Table Table::unio(const Table& other) const {
  Table result(*this);
  result.name = name + "<- UNIO ->" + other.name;
  RowSet rows(result.matrix);
  result.merge(other, rows);
  return result;
}

void Table::merge(const Table& other, RowSet& rows) { merge_rows(other, rows, false); }

void Table::merge_distinct(const Table& other, RowSet& rows) { merge_rows(other, rows, true); }

void Table::merge_new(const Table& other, RowSet& rows) {
  const Matrix& right = other.matrix;
  const int32_t visible = matrix.visible_end();
  // Rows hidden past the visible ones, a table without a header, or another
  // width take the general merge, which handles each.
  if (visible == 0 || matrix.stored_end() > visible || right.get_y() != matrix.get_y() ||
      right.data_end() != right.stored_end()) {
    merge_distinct(other, rows);
    return;
  }
  std::vector<int32_t> added(static_cast<size_t>(right.data_end() - 1));
  std::iota(added.begin(), added.end(), 1);
  matrix.set_x(union_capacity(matrix.get_x(), right.get_x()));
  matrix.append_rows(visible, right, added, matrix.get_y());
  rows.insert_new_rows(visible, visible + static_cast<int32_t>(added.size()));
}

void Table::merge_rows(const Table& other, RowSet& rows, bool distinct) {
  const Matrix& right = other.matrix;
  // Which rows to add is decided against the table as it was before the
  // merge: equal rows within `other` are all added.
  std::vector<int32_t> added;
  std::vector<uint64_t> hashes;
  const int32_t right_end = right.data_end();
  rows.for_each_absent(right, right_end, [&added, &hashes](int32_t o, uint64_t hash) {
    added.push_back(o);
    hashes.push_back(hash);
  });
  const int32_t visible = matrix.visible_end();
  const bool drops_rows = matrix.stored_end() > visible;
  const int32_t width = std::min(matrix.get_y(), right.get_y());
  if (distinct && width > 0) keep_first_of_equal_rows(right, width, added, hashes);
  matrix.truncate_rows(visible);
  matrix.set_x(union_capacity(matrix.get_x(), right.get_x()));
  if (visible == 0 || width == 0) {
    // The first row goes into row 0, where a union never looks for a match,
    // so the set leaves it out too; or there are no cells to copy.
    int32_t next = visible;
    for (int32_t o : added) {
      matrix.copy_cells(next, 0, right, o, 0, width);
      if (!drops_rows && next > 0) rows.insert(next);
      ++next;
    }
  } else {
    matrix.append_rows(visible, right, added, width);
    if (!drops_rows) rows.insert_rows(visible, hashes);
  }
  // Rows past the visible ones are gone from the grid, and so from the set.
  if (drops_rows) rows.rebuild();
}
