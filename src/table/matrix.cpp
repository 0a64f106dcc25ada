#include "table/matrix.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "text/block_writer.h"

Matrix::Matrix(int32_t rows, int32_t columns) : x(rows), y(columns), map(columns) {}

void Matrix::allocate() {
  stored = 0;
  header.clear();
  cells.reset();
  map = CellMap(y);
  forget_data_end();
}

void Matrix::set_size(int32_t rows, int32_t columns) {
  x = rows;
  y = columns;
  allocate();
}

void Matrix::guard_failed(int32_t i) const {
  const bool row_fails = !(0 <= i && i < x);
  std::fprintf(stderr, "matrix: guard failed: %s\n", row_fails ? "0 <= i && i < x" : "0 <= j && j < y");
  std::abort();
}

void Matrix::store_header() {
  if (stored > 0) return;
  header.assign(static_cast<size_t>(y), Cell());
  stored = 1;
}

void Matrix::copy_to_own_store() {
  auto own = std::make_shared<CellStore>();
  own->grow_to(data_cells());
  const CellMap identity(y);
  for (int32_t i = 1; i < stored; ++i) {
    for (int32_t j = 0; j < y; ++j) (*own)[identity.index(i, j)] = (*cells)[map.index(i, j)];
  }
  cells = std::move(own);
  map = identity;
}

void Matrix::prepare_data_row(int32_t i) {
  own_cells();
  // Growing the store drops its integers; a row written over must too.
  if (i >= stored) {
    store_through(i);
  } else {
    cells->forget_integers();
  }
  forget_data_end();
}

void Matrix::store_through(int32_t i) {
  store_header();
  // Grown first: if that fails, the grid stays as it was.
  cells->grow_to(static_cast<size_t>(i) * static_cast<size_t>(y));
  stored = i + 1;
}

void Matrix::truncate_rows(int32_t rows) {
  if (rows >= stored) return;
  forget_data_end();
  stored = rows < 0 ? 0 : rows;
  if (stored == 0) header.clear();
  // A store that others share, or that this grid reads through a map, keeps
  // its cells; the next write to a data row gives this grid its own.
  if (cells && cells.use_count() == 1 && map.is_identity(y)) cells->truncate(data_cells());
}

IntegerColumn Matrix::integers(int32_t j) const {
  if (stored_end() <= 1) return IntegerColumn(nullptr, nullptr);
  check(0, j);
  return IntegerColumn(cells->integers(map.column(static_cast<size_t>(j)), map.width()), map.row_list());
}

Cell& Matrix::at(int32_t i, int32_t j) {
  check(i, j);
  prepare_row(i);
  return stored_cell(i, j);
}

int32_t Matrix::find_data_end() const {
  if (y == 0) return 1;
  const int32_t end = stored_end();
  // Every row below `end` is stored: its cell is tested as it lies.
  for (int32_t i = 1; i < end; ++i) {
    if ((*cells)[map.index(i, 0)].empty()) return i;
  }
  // Row `end`, if the grid has it, is unstored and so empty.
  return std::max(1, end);
}

void Matrix::copy_cells(int32_t i, int32_t j, const Matrix& from, int32_t src_row, int32_t src_column, int32_t count) {
  if (count <= 0) return;
  check(i, j + count - 1);
  from.check(src_row, src_column + count - 1);
  prepare_row(i);
  for (int32_t k = 0; k < count; ++k) {
    const Cell* source = from.cell_if_stored(src_row, src_column + k);
    Cell& target = stored_cell(i, j + k);
    if (source) {
      target = *source;
    } else {
      target = std::string_view();
    }
  }
}

void Matrix::append_rows(int32_t at, const Matrix& from, const std::vector<int32_t>& rows, int32_t width) {
  if (rows.empty()) return;
  const int64_t last = int64_t{at} + static_cast<int64_t>(rows.size()) - 1;
  if (at < 1 || stored > at || last >= x || width < 1 || width > y || width > from.y) guard_failed(at);
  const bool data_rows_end_here = data_end() == at;
  // The data rows of `from` are the rows with a column-0 cell.
  const int32_t from_end = from.data_end();
  const bool data_rows_only =
      std::all_of(rows.begin(), rows.end(), [from_end](int32_t row) { return 1 <= row && row < from_end; });
  const int32_t end = static_cast<int32_t>(last) + 1;
  if (data_rows_only && cells && cells == from.cells && width == y && width == from.y && map.reads_like(from.map)) {
    // A view of the store that `from` reads takes the rows over as they are.
    map.append_rows(static_cast<size_t>(at - 1), from.map, rows);
    stored = end;
  } else {
    prepare_row(end - 1);
    int32_t i = at;
    for (int32_t row : rows) {
      from.check(row, width - 1);
      for (int32_t j = 0; j < width; ++j) {
        const Cell* source = from.cell_if_stored(row, j);
        if (source) stored_cell(i, j) = *source;
      }
      ++i;
    }
  }
  known_data_end = data_rows_end_here && data_rows_only ? end : -1;
}

bool Matrix::keeps_rows_in_place(const std::vector<int32_t>& order) const {
  if (static_cast<size_t>(std::max(stored, 1)) != order.size() + 1) return false;
  for (size_t n = 0; n < order.size(); ++n) {
    if (order[n] != static_cast<int32_t>(n) + 1) return false;
  }
  // Many small views of one store then cost nothing each.
  return worth_keeping_as_is();
}

void Matrix::reorder_rows(const std::vector<int32_t>& order) {
  if (keeps_rows_in_place(order)) return;
  auto reordered = std::make_shared<CellStore>();
  reordered->grow_to(order.size() * static_cast<size_t>(y));
  const bool movable = owns_cells();
  // The rows are gathered out of store order: each is fetched a few rows
  // ahead, so the waits on memory overlap. A view finds its rows through a
  // list, whose entries are fetched twice as far ahead.
  constexpr size_t kAhead = 16;
  const int32_t* store_rows = map.row_list();
  size_t k = 0;
  for (size_t n = 0; n < order.size(); ++n) {
    const int32_t row = order[n];
    if (store_rows && n + 2 * kAhead < order.size() && order[n + 2 * kAhead] >= 1) {
      __builtin_prefetch(&store_rows[order[n + 2 * kAhead] - 1]);
    }
    if (n + kAhead < order.size()) {
      __builtin_prefetch(location(order[n + kAhead], 0));
      __builtin_prefetch(location(order[n + kAhead], y - 1));
    }
    check(row, 0);
    // An unstored row is empty, as the new cells are.
    if (row < 1 || row >= stored) {
      k += static_cast<size_t>(y);
      continue;
    }
    for (int32_t j = 0; j < y; ++j, ++k) {
      Cell& from = (*cells)[map.index(row, j)];
      (*reordered)[k] = movable ? std::move(from) : Cell(from);
    }
  }
  cells = std::move(reordered);
  map = CellMap(y);
  forget_data_end();
  stored = order.empty() ? std::min(stored, 1) : 1 + static_cast<int32_t>(order.size());
}

Matrix Matrix::with_rows(const std::vector<int32_t>& rows) const {
  Matrix view(x, y);
  if (x == 0 || y == 0) return view;
  view.header = stored > 0 ? header : std::vector<Cell>(static_cast<size_t>(y));
  view.stored = 1 + static_cast<int32_t>(rows.size());
  view.cells = cells;
  view.map = map.with_rows(rows);
  // When no stored data row of this grid has an empty column-0 cell, no row
  // of the view has one.
  if (data_end() == stored) view.known_data_end = std::max(1, view.stored_end());
  return view;
}

Matrix Matrix::with_columns(const std::vector<int32_t>& columns, int32_t rows) const {
  Matrix view(x, static_cast<int32_t>(columns.size()));
  if (columns.empty() || rows == 0) return view;
  for (int32_t column : columns) view.header.push_back(cell_at(0, column));
  view.stored = rows;
  view.cells = cells;
  view.map = map.with_columns(columns);
  // Cut at the visible rows and led by the same column 0, the view has the
  // data rows of this grid.
  if (columns[0] == 0 && rows >= 1 && rows == visible_end()) view.known_data_end = rows;
  return view;
}

namespace {

// Copies a text of 8 to kMostInRun bytes by fixed-size copies of
// overlapping halves, which need no call to memcpy.
constexpr size_t kMostInRun = 32;
size_t copy_short_long_text(char* out, std::string_view text) {
  const char* from = text.data();
  const size_t n = text.size();
  if (n >= 16) {
    std::memcpy(out, from, 16);
    std::memcpy(out + n - 16, from + n - 16, 16);
  } else {
    std::memcpy(out, from, 8);
    std::memcpy(out + n - 8, from + n - 8, 8);
  }
  return n;
}

// Whether a cell's text is written within a run of cells: every text not on
// the heap, and a long one of at most kMostInRun bytes.
bool fits_run(const Cell& cell) { return !cell.long_text() || cell.long_view().size() <= kMostInRun; }

// Adds the texts of `row` and a line break, each text followed by
// `separator` (the last one only when `trailing`). The texts are written
// many at a time, so that the room left in the block is checked once per run
// of cells rather than once per byte written: those not on the heap straight
// from their cells' words (an inline text as its 8 bytes, a number as its
// digits), short long ones by fixed-size copies.
template <char kSeparator, bool kTrailing>
void add_line(BlockWriter& writer, const std::vector<const Cell*>& row) {
  constexpr size_t kCellsPerRun = 8;
  static_assert(Cell::kShortBytes <= kMostInRun);
  const size_t n = row.size();
  for (size_t j = 0; j < n;) {
    if (!fits_run(*row[j])) {
      writer.add(row[j]->long_view());
      if (++j < n || kTrailing) writer.add(kSeparator);
      continue;
    }
    writer.add_in_place<kCellsPerRun*(kMostInRun + 1)>([&row, &j, n](char* out) {
      size_t used = 0;
      for (size_t k = 0; k < kCellsPerRun && j < n && fits_run(*row[j]); ++k) {
        const Cell& cell = *row[j];
        used += cell.long_text() ? copy_short_long_text(out + used, cell.long_view()) : cell.write_short(out + used);
        if (++j < n || kTrailing) out[used++] = kSeparator;
      }
      return used;
    });
  }
  writer.add('\n');
}

}  // namespace

template <typename Visit>
void Matrix::for_visible_rows(int32_t first, Visit&& visit) const {
  const int32_t end = stored_end();
  if (y == 0 || end == 0 || header[0].empty()) return;
  std::vector<const Cell*> row(header.size());
  for (size_t j = 0; j < row.size(); ++j) row[j] = &header[j];
  if (first == 0) visit(row);
  if (end <= 1) return;
  // The rows of a view lie scattered over its store, and long texts over
  // the memory: each is fetched a few rows ahead, so the waits on memory
  // overlap. Texts are fetched when the first data row holds a long one.
  constexpr int32_t kAhead = 16;
  std::vector<const Cell*> ahead(header.size());
  read_data_row(1, ahead.data(), ahead.size());
  const bool long_texts = std::any_of(ahead.begin(), ahead.end(), [](const Cell* cell) { return cell->long_text(); });
  // Each row is located from its store row once; the store columns are
  // looked up once for all rows.
  const int32_t* store_rows = map.row_list();
  const size_t stride = map.width();
  std::vector<size_t> columns(row.size());
  for (size_t j = 0; j < columns.size(); ++j) columns[j] = map.column(j);
  const auto start_of = [store_rows, stride](int32_t i) {
    return static_cast<size_t>(store_rows ? store_rows[i - 1] : i - 1) * stride;
  };
  for (int32_t i = 1; i < end; ++i) {
    if (store_rows && i + 2 * kAhead < end) __builtin_prefetch(&(*cells)[start_of(i + 2 * kAhead)]);
    if (long_texts && i + kAhead < end) {
      read_data_row(i + kAhead, ahead.data(), ahead.size());
      for (const Cell* cell : ahead) cell->prefetch_text();
    }
    const size_t start = start_of(i);
    const Cell* adjacent = cells->adjacent(start, stride);
    for (size_t j = 0; j < row.size(); ++j) row[j] = adjacent ? &adjacent[columns[j]] : &(*cells)[start + columns[j]];
    if (row[0]->empty()) return;
    visit(row);
  }
}

void Matrix::print(std::ostream& out) const {
  BlockWriter writer(out);
  for_visible_rows(0, [&writer](const std::vector<const Cell*>& row) { add_line<'\t', true>(writer, row); });
}

void Matrix::print_to(std::ostream& out) const {
  if (x == 0 || y == 0) return;
  BlockWriter writer(out);
  writer.add('(');
  for (int32_t j = 0; j < y; ++j) {
    writer.add(get(0, j));
    writer.add(j + 1 == y ? ')' : ',');
  }
  writer.add('\n');
  for_visible_rows(1, [&writer](const std::vector<const Cell*>& row) { add_line<',', false>(writer, row); });
}
