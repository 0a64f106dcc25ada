#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "table/row_index.h"
#include "table/table.h"

namespace {

// A pair of columns of the same name ("my" pair: the standard pair with an
// equality of its own): `first` in the left operand, `second` in the right
// one. Equality looks at `second` alone, so finding my_pair(-1, k)
// among the shared columns tells whether right column k is shared.
struct my_pair : std::pair<int32_t, int32_t> {
  my_pair(int32_t left, int32_t right) : std::pair<int32_t, int32_t>(left, right) {}
  bool operator==(const my_pair& other) const { return second == other.second; }
};

constexpr int32_t kProductCapacity = 10000;

// A grid's header cell j, read in place; a grid without rows has an empty one.
const Cell& header_cell_at(const Matrix& grid, int32_t j) {
  return grid.get_x() > 0 ? grid.cell_at(0, j) : Matrix::empty_cell();
}

// The text of that cell: a grid without rows has no header, and its column
// names read as empty.
CellText header_cell(const Matrix& grid, int32_t j) { return header_cell_at(grid, j).view(); }

// Hashes a my_pair by `second`, the part that its equality compares.
struct BySecond {
  size_t operator()(const my_pair& pair) const noexcept { return std::hash<int32_t>{}(pair.second); }
};

// Up to this many pairs of columns, comparing every pair costs less than
// indexing the right header's names.
constexpr int64_t kPairsComparedDirectly = 256;

// The columns of a header, found by name: an open-addressed table of column
// numbers, compared through the header's own cells, so that no name is
// copied. The columns of one name are chained in ascending order.
class ColumnsByName {
 public:
  explicit ColumnsByName(const Matrix& grid)
      : grid(grid), slots(slot_count(grid.get_y()), kNone), next(static_cast<size_t>(grid.get_y()), kNone) {
    // Filled from the last column, so that each chain starts at its lowest.
    for (int32_t j = grid.get_y() - 1; j >= 0; --j) {
      int32_t& slot = slots[slot_of(header_cell_at(grid, j))];
      next[static_cast<size_t>(j)] = slot;
      slot = j;
    }
  }
  // The lowest column named `name`, or kNone.
  int32_t first(const Cell& name) const { return slots[slot_of(name)]; }
  // The next column of the same name after column j, or kNone.
  int32_t after(int32_t j) const { return next[static_cast<size_t>(j)]; }

  static constexpr int32_t kNone = -1;

 private:
  // At least twice as many slots as columns, a power of two, so that a
  // probe soon meets an empty slot.
  static size_t slot_count(int32_t columns) {
    size_t count = 2;
    while (count < 2 * static_cast<size_t>(columns)) count *= 2;
    return count;
  }
  // The slot of the columns named `name`, or the empty one where they go.
  size_t slot_of(const Cell& name) const {
    const size_t mask = slots.size() - 1;
    size_t at = name.hash() & mask;
    while (slots[at] != kNone && !(header_cell_at(grid, slots[at]) == name)) at = (at + 1) & mask;
    return at;
  }

  const Matrix& grid;
  std::vector<int32_t> slots;
  std::vector<int32_t> next;
};

// Every pair of equally named columns, in left-then-right column order. A
// wide join finds each left column's partners by name, so that its cost
// grows with its width, not with the width's square.
std::vector<my_pair> shared_columns(const Matrix& left, const Matrix& right) {
  std::vector<my_pair> same;
  if (int64_t{left.get_y()} * right.get_y() <= kPairsComparedDirectly) {
    for (int32_t i = 0; i < left.get_y(); ++i) {
      for (int32_t j = 0; j < right.get_y(); ++j) {
        if (header_cell(left, i) == header_cell(right, j)) same.emplace_back(i, j);
      }
    }
    return same;
  }
  const ColumnsByName right_by_name(right);
  for (int32_t i = 0; i < left.get_y(); ++i) {
    const Cell& name = header_cell_at(left, i);
    for (int32_t j = right_by_name.first(name); j != ColumnsByName::kNone; j = right_by_name.after(j)) {
      same.emplace_back(i, j);
    }
  }
  return same;
}

// The right columns that the result keeps: those that no shared pair names.
std::vector<int32_t> kept_right_columns(const std::vector<my_pair>& same, int32_t right_width) {
  const std::unordered_set<my_pair, BySecond> shared(same.begin(), same.end());
  std::vector<int32_t> kept;
  for (int32_t k = 0; k < right_width; ++k) {
    if (shared.find(my_pair(-1, k)) == shared.end()) kept.push_back(k);
  }
  return kept;
}

[[noreturn]] void too_many_rows() { throw std::length_error("table: a result of this many rows does not fit a grid"); }

// The row capacity for `rows` data rows: at least `minimum`, and always
// room for every row beside the header.
int32_t capacity_for(int32_t minimum, int64_t rows) {
  const int64_t capacity = std::max<int64_t>(minimum, rows + 1);
  if (capacity > std::numeric_limits<int32_t>::max()) too_many_rows();
  return static_cast<int32_t>(capacity);
}

// Where a column of a result takes its cells from: a column of the left or
// of the right operand.
struct Source {
  bool right;
  int32_t column;
};
using Sources = std::vector<Source>;

// The columns of a join or product: every left column, then the right ones
// in `right_columns`.
Sources combined_columns(const Matrix& left, const std::vector<int32_t>& right_columns) {
  Sources sources;
  for (int32_t c = 0; c < left.get_y(); ++c) sources.push_back({false, c});
  for (int32_t c : right_columns) sources.push_back({true, c});
  return sources;
}

// Columns `picked` of `sources`, in that order.
Sources pick(const Sources& sources, const std::vector<int32_t>& picked) {
  Sources kept;
  for (int32_t k : picked) kept.push_back(sources.at(static_cast<size_t>(k)));
  return kept;
}

// A result with room for `rows` data rows (and at least `minimum` rows of
// capacity) whose header names the columns of `sources`.
Table start_result(std::string name, const Matrix& left, const Matrix& right, const Sources& sources, int32_t minimum,
                   int64_t rows) {
  Table result(std::move(name));
  Matrix& to = result.get_matrix();
  to.set_size(capacity_for(minimum, rows), static_cast<int32_t>(sources.size()));
  for (size_t k = 0; k < sources.size(); ++k) {
    to.at(0, static_cast<int32_t>(k)) = header_cell(sources[k].right ? right : left, sources[k].column);
  }
  return result;
}

// The cells of the result row of left row i and right row j, into `row`.
[[gnu::always_inline]] inline void gather_cells(const Sources& sources, const Matrix& left, int32_t i,
                                                const Matrix& right, int32_t j, const Cell** row) {
  for (size_t k = 0; k < sources.size(); ++k) {
    row[k] = sources[k].right ? &right.cell_at(j, sources[k].column) : &left.cell_at(i, sources[k].column);
  }
}

// Writes result rows from a left and a right row, each row in one step.
class RowWriter {
 public:
  explicit RowWriter(const Sources& sources) : sources(sources), cells(sources.size()) {}
  // Row `out` of `to` becomes the source cells of left row i and right row j.
  void write(Matrix& to, int32_t out, const Matrix& left, int32_t i, const Matrix& right, int32_t j) {
    gather_cells(sources, left, i, right, j, cells.data());
    to.put_cells(out, cells.data());
  }

 private:
  const Sources& sources;
  std::vector<const Cell*> cells;
};

// Writes the rows of a result without repeats, in the order they are
// offered. Each row is looked up by its source cells before it is written,
// so a repeated derivation costs a hash and a look-up, never a write: a row
// written before is not written again, nor a row of `held` (when given, a
// set as wide as the result: the rows of the table the result is for). A
// row is settled kSettle rows after it is offered, and the look-ups of the
// rows in between wait on memory together.
class DistinctRowWriter {
 public:
  // `minimum` is the least row capacity of the result.
  DistinctRowWriter(const Sources& sources, Matrix& to, int32_t minimum, const RowSet* held)
      : sources(sources),
        to(to),
        written(to),
        held(held),
        minimum(minimum),
        lookups(kRing),
        cells(kRing * row_width()) {}
  // Offers the row of left row i and right row j.
  void offer(const Matrix& left, int32_t i, const Matrix& right, int32_t j) {
    const Cell** row = cells_of(offered);
    gather_cells(sources, left, i, right, j, row);
    const uint64_t hash = written.hash_cells(row);
    lookups[offered % kRing] = held ? held->start_lookup(hash) : RowSet::Lookup{hash, 0};
    if (offered >= kLocate) locate(offered - kLocate);
    if (offered >= kSettle) settle(offered - kSettle);
    ++offered;
  }
  // Settles the rows still pending; returns the end of the rows written.
  int32_t finish() {
    for (size_t n = offered > kLocate ? offered - kLocate : 0; n < offered; ++n) locate(n);
    for (size_t n = offered > kSettle ? offered - kSettle : 0; n < offered; ++n) settle(n);
    offered = 0;
    return out;
  }

 private:
  static constexpr size_t kLocate = 8;
  static constexpr size_t kSettle = 2 * kLocate;
  static constexpr size_t kRing = 4 * kLocate;

  // The cells of a row, at least one so that a row of none has its own place.
  size_t row_width() const { return std::max<size_t>(sources.size(), 1); }
  const Cell** cells_of(size_t n) { return &cells[(n % kRing) * row_width()]; }
  void locate(size_t n) {
    RowSet::Lookup& lookup = lookups[n % kRing];
    if (held) held->locate(lookup);
    written.start_lookup(lookup.hash);
  }
  void settle(size_t n) {
    const Cell** row = cells_of(n);
    const RowSet::Lookup& lookup = lookups[n % kRing];
    if ((held && held->holds_cells(row, lookup)) || written.holds_cells(row, lookup.hash)) return;
    if (out == std::numeric_limits<int32_t>::max()) too_many_rows();
    to.ensure_rows(capacity_for(minimum, out));
    to.put_cells(out, row);
    written.insert_absent(out, lookup.hash);
    ++out;
  }

  const Sources& sources;
  Matrix& to;
  RowSet written;
  const RowSet* held;
  const int32_t minimum;
  std::vector<RowSet::Lookup> lookups;
  std::vector<const Cell*> cells;
  size_t offered = 0;
  int32_t out = 1;
};

// Calls write(i, j) for every pair of a left data row i and a right row j
// that agree on all shared columns, ordered by left row, then right row. A
// pair needs a non-empty left cell in each shared column; leaving the right
// rows with an empty shared cell (the unstored ones included) out of the
// index enforces that.
// `built`, when given and keyed on those right columns, is the right side's
// index, made before, in parts over successive runs of its rows: the pairs
// then come part by part.
template <typename Write>
void for_each_matching_pair(const Matrix& left, const Matrix& right, const std::vector<my_pair>& same, Write&& write,
                            RowIndexParts built = {}) {
  std::vector<int32_t> left_columns;
  std::vector<int32_t> right_columns;
  for (const my_pair& pair : same) {
    left_columns.push_back(pair.first);
    right_columns.push_back(pair.second);
  }
  if (!built.empty() &&
      std::all_of(built.begin(), built.end(), [&](const RowIndex* part) { return part->columns() == right_columns; })) {
    for (const RowIndex* part : built) part->for_each_pair(left, left_columns, left.data_end(), write);
    return;
  }
  const RowIndex index(right, right_columns, rows_with_cells(right, right_columns));
  index.for_each_pair(left, left_columns, left.data_end(), write);
}

// The product of the data rows of both operands, in the columns `sources`;
// without repeated rows and without the rows of `held` when `distinct`.
Table product(std::string name, const Matrix& left, const Matrix& right, const Sources& sources, bool distinct = false,
              const RowSet* held = nullptr) {
  const int32_t left_end = left.data_end();
  const int32_t right_end = right.data_end();
  const int64_t rows = int64_t{left_end - 1} * (right_end - 1);
  Table result = start_result(std::move(name), left, right, sources, kProductCapacity, distinct ? 0 : rows);
  Matrix& to = result.get_matrix();
  if (distinct) {
    DistinctRowWriter writer(sources, to, kProductCapacity, held);
    for (int32_t i = 1; i < left_end; ++i) {
      for (int32_t j = 1; j < right_end; ++j) writer.offer(left, i, right, j);
    }
    writer.finish();
    return result;
  }
  RowWriter writer(sources);
  int32_t out = 1;
  for (int32_t i = 1; i < left_end; ++i) {
    for (int32_t j = 1; j < right_end; ++j) writer.write(to, out++, left, i, right, j);
  }
  return result;
}

// The join on the shared columns `same`, in the columns `sources`; without
// repeated rows and without the rows of `held` when `distinct`; through the
// right side's index `built` when that is given.
Table matching_rows(std::string name, const Matrix& left, const Matrix& shared_right, const std::vector<my_pair>& same,
                    const Sources& sources, bool distinct = false, RowIndexParts built = {},
                    const RowSet* held = nullptr) {
  // The right rows are read in the order of the matches. Through a list of
  // rows, each read would wait for a second load from memory; a copy of the
  // listed rows costs less, unless an index made before is to be read.
  Matrix right = shared_right;
  if (right.lists_rows() && built.empty()) right.own_cells();
  // Each row is written as its match is found, while the right row is still
  // in the cache; the capacity, which depends on the number of rows, is set
  // once they are all written.
  Table result = start_result(std::move(name), left, right, sources, std::numeric_limits<int32_t>::max(), 0);
  Matrix& to = result.get_matrix();
  int32_t out = 1;
  if (distinct) {
    DistinctRowWriter writer(sources, to, std::numeric_limits<int32_t>::max(), held);
    for_each_matching_pair(
        left, right, same, [&](int32_t i, int32_t j) { writer.offer(left, i, right, j); }, built);
    out = writer.finish();
  } else {
    RowWriter writer(sources);
    for_each_matching_pair(
        left, right, same,
        [&](int32_t i, int32_t j) {
          if (out == std::numeric_limits<int32_t>::max()) too_many_rows();
          writer.write(to, out++, left, i, right, j);
        },
        built);
  }
  to.set_x(capacity_for(left.get_x(), out - 1));
  return result;
}

std::vector<int32_t> all_columns(int32_t width) {
  std::vector<int32_t> columns(static_cast<size_t>(width));
  std::iota(columns.begin(), columns.end(), 0);
  return columns;
}

}  // namespace

Table Table::direct(const Table& other) const {
  const Sources sources = combined_columns(matrix, all_columns(other.matrix.get_y()));
  return product(name + "<- DIRECT ->" + other.name, matrix, other.matrix, sources);
}

Table Table::join(const Table& other) const {
  const std::vector<my_pair> same = shared_columns(matrix, other.matrix);
  if (same.empty()) return direct(other);
  const Sources sources = combined_columns(matrix, kept_right_columns(same, other.matrix.get_y()));
  return matching_rows(name + "<- JOIN ->" + other.name, matrix, other.matrix, same, sources);
}

std::vector<std::string> Table::join_columns(const Table& other) const {
  const std::vector<my_pair> same = shared_columns(matrix, other.matrix);
  const Sources sources = combined_columns(
      matrix, same.empty() ? all_columns(other.matrix.get_y()) : kept_right_columns(same, other.matrix.get_y()));
  std::vector<std::string> names;
  for (const Source& s : sources) names.emplace_back(header_cell(s.right ? other.matrix : matrix, s.column));
  return names;
}

Table Table::join_project(const Table& other, const std::vector<int32_t>& columns) const {
  // Every row of a join or product has the left row's column-0 cell, which
  // is not empty; so the projection keeps them all, unless the join's
  // header, the left one, has no name in column 0 (or no column 0).
  if (matrix.get_y() == 0 || header_cell(matrix, 0).empty() || columns.empty()) {
    return join(other).project(columns);
  }
  const std::vector<my_pair> same = shared_columns(matrix, other.matrix);
  if (same.empty()) {
    const Sources sources = pick(combined_columns(matrix, all_columns(other.matrix.get_y())), columns);
    return product(name + "<- DIRECT ->" + other.name + "_project", matrix, other.matrix, sources);
  }
  const Sources sources = pick(combined_columns(matrix, kept_right_columns(same, other.matrix.get_y())), columns);
  return matching_rows(name + "<- JOIN ->" + other.name + "_project", matrix, other.matrix, same, sources);
}

std::vector<int32_t> Table::join_key_columns(const Table& other) const {
  std::vector<int32_t> keys;
  for (const my_pair& pair : shared_columns(matrix, other.matrix)) keys.push_back(pair.second);
  return keys;
}

std::unique_ptr<RowIndex> Table::index_on(const std::vector<int32_t>& columns) const {
  return std::make_unique<RowIndex>(matrix, columns, rows_with_cells(matrix, columns));
}

Table Table::join_project_distinct(const Table& other, const std::vector<int32_t>& columns, RowIndexParts other_index,
                                   const RowSet* held, bool* none_held) const {
  if (none_held) *none_held = false;
  // As in join_project, a header without a name in column 0 shows no row.
  if (matrix.get_y() == 0 || header_cell(matrix, 0).empty() || columns.empty()) {
    return join(other).project(columns).distinct();
  }
  if (held && held->width() != static_cast<int32_t>(columns.size())) held = nullptr;
  const std::vector<my_pair> same = shared_columns(matrix, other.matrix);
  const bool product_only = same.empty();
  const Sources sources = pick(combined_columns(matrix, product_only ? all_columns(other.matrix.get_y())
                                                                     : kept_right_columns(same, other.matrix.get_y())),
                               columns);
  const std::string result_name = name + (product_only ? "<- DIRECT ->" : "<- JOIN ->") + other.name + "_project";
  Table result = product_only
                     ? product(result_name, matrix, other.matrix, sources, true, held)
                     : matching_rows(result_name, matrix, other.matrix, same, sources, true, other_index, held);
  // A row with an empty first cell ends the rows the result shows, and where
  // it ends depends on the rows left out before it: without `held`, the
  // result is the one a table without them would take in.
  const Matrix& grid = result.get_matrix();
  if (held && grid.data_end() < grid.stored_end()) return join_project_distinct(other, columns, other_index);
  if (none_held) *none_held = held != nullptr;
  return result;
}
