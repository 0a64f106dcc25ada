// A grid of text cells, `x` rows of capacity (header included) by `y` columns.
// Each grid owns its header row; copies and views share the data rows' store
// until a data-row write copies them (copy on write). Bad indexes stop the
// program.
//
// Where the rows end: each end below is the index one past the last row of
// its run.
//   get_x()        the capacity: rows [0, x) may be read and written.
//   stored_end()   rows from here on read as empty and cost nothing: a scan of
//                  every row that may hold a cell stops here.
//   data_end()     the data rows are [1, data_end()): they stop at the first
//                  empty column-0 cell, or at stored_end().
//   visible_end()  the visible rows are [0, visible_end()): the header and
//                  the data rows, as printing shows them; none (0) when the
//                  grid has no header (no column, nothing stored, or an
//                  empty column-0 header cell), and then no data row is shown
//                  or saved.
// Rows between data_end() and stored_end() may hold cells that no one sees.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "table/cell.h"
#include "table/cell_map.h"
#include "table/cell_store.h"

// Column j of a grid's stored data rows read as integers (read_integer):
// values[i] for data row i.
class IntegerColumn {
 public:
  IntegerColumn(const int32_t* by_store_row, const int32_t* store_rows)
      : by_store_row(by_store_row), store_rows(store_rows) {}
  int32_t operator[](int32_t i) const {
    const size_t k = static_cast<size_t>(i - 1);
    return by_store_row[store_rows ? static_cast<size_t>(store_rows[k]) : k];
  }

 private:
  const int32_t* by_store_row;
  const int32_t* store_rows;  // null: data row i is store row i - 1
};

class Matrix {
 public:
  Matrix() = default;
  // A grid of x rows and y columns, every cell empty.
  Matrix(int32_t x, int32_t y);

  int32_t get_x() const { return x; }
  int32_t get_y() const { return y; }
  // Store a dimension; the cells are rebuilt only by allocate().
  void set_x(int32_t rows) {
    // The data rows end where they did while no stored row is cut off or
    // brought back; a cut ends them at the cut at the latest, so a prefix of
    // a long table needs no scan for its end.
    const int32_t before = stored < x ? stored : x;
    const int32_t after = stored < rows ? stored : rows;
    if (after < before && known_data_end >= 0) {
      known_data_end = known_data_end < after ? known_data_end : std::max(after, 1);
    } else if (after != before) {
      forget_data_end();
    }
    x = rows;
  }
  void set_y(int32_t columns) {
    y = columns;
    forget_data_end();
  }
  // Makes every cell of the current x by y grid empty.
  void allocate();
  // Raises the row capacity to at least `rows`, keeping every cell.
  void ensure_rows(int32_t rows) {
    if (rows > x) set_x(rows);
  }
  // Sets both dimensions, then allocates.
  void set_size(int32_t rows, int32_t columns);

  // Guarded writable access; stores the rows up to i if needed, and gives a
  // data row cells of the grid's own first.
  Cell& at(int32_t i, int32_t j);
  // Guarded read access; an unstored row reads as empty. The text is a
  // value (see CellText).
  CellText get(int32_t i, int32_t j) const {
    check(i, j);
    return cell(i, j);
  }

  // Cell (i, j); an unstored row's cells are empty_cell(). Valid until the
  // cell is overwritten or the grid changes size, and until the first write
  // to a data row of a grid that shares its store or reads it through a map
  // (that write gives the grid a store of its own).
  const Cell& cell_at(int32_t i, int32_t j) const {
    check(i, j);
    const Cell* stored_cell = cell_if_stored(i, j);
    return stored_cell ? *stored_cell : empty_cell();
  }
  // Points row[0] to row[width - 1] at the cells of row i, read `width`
  // cells wide: the cells of an unstored row, and those past the last
  // column, are empty_cell(). The row is located once, not once per cell.
  void read_row(int32_t i, const Cell** row, int32_t width) const {
    if (!(0 <= i && i < x)) guard_failed(i);
    const int32_t stored_width = i < stored ? (width < y ? width : y) : 0;
    if (i == 0) {
      for (int32_t j = 0; j < stored_width; ++j) row[j] = &header[static_cast<size_t>(j)];
    } else if (stored_width > 0) {
      read_data_row(i, row, static_cast<size_t>(stored_width));
    }
    for (int32_t j = stored_width; j < width; ++j) row[j] = &empty_cell();
  }
  // An empty cell, to read where a grid has none.
  static const Cell& empty_cell() {
    static const Cell empty;
    return empty;
  }

  // Column j of the stored data rows, [1, stored_end()), read as integers.
  // The integers of a store are read once for every grid that shares it and
  // kept until one of its cells changes.
  IntegerColumn integers(int32_t j) const;

  // Where cell (i, j) of a stored data row lies in memory, else null: a
  // reader can start fetching a cell it will need soon.
  const void* location(int32_t i, int32_t j) const {
    if (i < 1 || i >= stored_end() || j < 0 || j >= y) return nullptr;
    return &(*cells)[map.index(i, j)];
  }

  // Empties every row from `rows` on.
  void truncate_rows(int32_t rows);
  // The first row from which every row reads as empty: the stored rows, cut
  // at the capacity.
  int32_t stored_end() const { return stored < x ? stored : x; }
  // The end of the data rows: the first row from 1 on whose column-0 cell is
  // empty, or stored_end(); at least 1. Found once, then remembered until the
  // data rows change.
  int32_t data_end() const {
    if (known_data_end < 0) known_data_end = find_data_end();
    return known_data_end;
  }
  // The end of the visible rows: data_end(), or 0 when there is no header.
  int32_t visible_end() const { return y > 0 && stored > 0 && x > 0 && !header[0].empty() ? data_end() : 0; }
  // Row i becomes `texts` (exactly y of them), storing rows up to i.
  template <typename Texts>
  void put_row(int32_t i, const Texts& texts) {
    check(i, 0);
    prepare_row(i);
    // A row's cells usually share a segment of the store: located once then.
    const auto width = static_cast<size_t>(y);
    Cell* row = i == 0 ? header.data() : cells->adjacent(static_cast<size_t>(i - 1) * width, width);
    for (int32_t j = 0; j < y; ++j) (row ? row[j] : stored_cell(i, j)) = std::string_view(texts[j]);
  }
  // Row i becomes copies of the y cells that `sources` points at, storing
  // rows up to i.
  void put_cells(int32_t i, const Cell* const* sources) {
    check(i, 0);
    prepare_row(i);
    const auto width = static_cast<size_t>(y);
    Cell* row = i == 0 ? header.data() : cells->adjacent(static_cast<size_t>(i - 1) * width, width);
    for (int32_t j = 0; j < y; ++j) (row ? row[j] : stored_cell(i, j)) = *sources[j];
  }
  // Copies `count` cells starting at src_column of row src_row of `from`
  // into row i from column j on.
  void copy_cells(int32_t i, int32_t j, const Matrix& from, int32_t src_row, int32_t src_column, int32_t count);
  // Rows at, at + 1, ... (at >= 1, none of them stored) become rows `rows`
  // of `from`, each cut to its first `width` cells (at most either grid's
  // width); their other cells are empty. Where the data rows ended at `at`,
  // they take in the new rows that have a column-0 cell.
  void append_rows(int32_t at, const Matrix& from, const std::vector<int32_t>& rows, int32_t width);

  // A grid of this capacity and width that shares these cells: this header,
  // then data rows `rows` (each from 1 to stored_end() - 1), in that order.
  Matrix with_rows(const std::vector<int32_t>& rows) const;
  // A grid of this capacity that shares these cells: rows 0 to `rows` - 1
  // (at most stored_end()) cut down to `columns`, in that order.
  Matrix with_columns(const std::vector<int32_t>& columns, int32_t rows) const;

  // The data rows become rows order[0], order[1], ... in that order, in a
  // store of the grid's own; the rows after them become empty. Cells move
  // when the grid alone holds them. An order that changes nothing leaves the
  // grid as it is, unless it reads only a small part of a shared store.
  void reorder_rows(const std::vector<int32_t>& order);

  // Whether the data rows are found through a list of store rows.
  bool lists_rows() const { return map.lists_rows(); }
  // Whether no stored row is hidden past the capacity and the stored data
  // rows fill at least half of the store they read (or there is none): a
  // copy of them into a store of their own would let go of less memory than
  // it takes.
  bool worth_keeping_as_is() const { return stored <= x && (!cells || 2 * data_cells() >= cells->size()); }
  // The store this grid reads its data rows from (null before it has one),
  // the number of rows that store holds, and the store row that stored data
  // row i reads.
  const CellStore* store() const { return cells.get(); }
  size_t store_rows() const { return cells && map.width() > 0 ? cells->size() / map.width() : 0; }
  size_t store_row(int32_t i) const { return map.store_row(i); }
  // Whether `other` reads this grid's store as this grid does: as wide, with
  // rows of the same width and the same columns. Data rows of the two that
  // read the same store row then hold the same cells.
  bool reads_store_like(const Matrix& other) const {
    return cells && cells == other.cells && y == other.y && map.reads_like(other.map);
  }
  // Gives the grid a store of its own with the data rows in row order,
  // copying them unless it has one already.
  void own_cells() {
    if (!owns_cells()) copy_to_own_store();
  }

  // Console form: the visible rows, every cell followed by a tab.
  void print(std::ostream& out) const;
  // Text form: "(" header ")" then one comma-separated line per visible data
  // row.
  void print_to(std::ostream& out) const;

 private:
  void check(int32_t i, int32_t j) const {
    if (!(0 <= i && i < x && 0 <= j && j < y)) guard_failed(i);
  }
  // Stops the program naming the failed condition, the row one first.
  [[noreturn]] void guard_failed(int32_t i) const;
  // Cell (i, j), or null when row i is unstored and so reads as empty.
  const Cell* cell_if_stored(int32_t i, int32_t j) const {
    if (i >= stored) return nullptr;
    if (i == 0) return &header[static_cast<size_t>(j)];
    return &(*cells)[map.index(i, j)];
  }
  CellText cell(int32_t i, int32_t j) const {
    const Cell* stored_text = cell_if_stored(i, j);
    return stored_text ? stored_text->view() : CellText();
  }
  // Makes row i stored and writable in place; after it, writing row i
  // moves no cell of this grid.
  void prepare_row(int32_t i) {
    if (i == 0) {
      store_header();
    } else {
      prepare_data_row(i);
    }
  }
  void prepare_data_row(int32_t i);
  // Whether the grid alone holds its store, laid out row after row.
  bool owns_cells() const {
    return cells && cells.use_count() == 1 && map.is_identity(y) && cells->size() == data_cells();
  }
  void copy_to_own_store();
  // Whether reorder_rows(order) would give the same rows, none stored after
  // them, and its new store would free no more than it costs.
  bool keeps_rows_in_place(const std::vector<int32_t>& order) const;
  // Calls visit(row) with the y cells of each visible row, in order, from
  // row 0 or row 1 on (`first`).
  template <typename Visit>
  void for_visible_rows(int32_t first, Visit&& visit) const;
  // Points row[0] to row[width - 1] at the cells of stored data row i,
  // locating its store row once rather than once per cell.
  void read_data_row(int32_t i, const Cell** row, size_t width) const {
    const size_t start = map.row_start(i);
    const Cell* adjacent = cells->adjacent(start, map.width());
    for (size_t j = 0; j < width; ++j) {
      const size_t column = map.column(j);
      row[j] = adjacent ? &adjacent[column] : &(*cells)[start + column];
    }
  }
  // Cell (i, j) once row i is prepared: the store is laid out row by row.
  Cell& stored_cell(int32_t i, int32_t j) {
    if (i == 0) return header[static_cast<size_t>(j)];
    return (*cells)[static_cast<size_t>(i - 1) * static_cast<size_t>(y) + static_cast<size_t>(j)];
  }
  int32_t find_data_end() const;
  void forget_data_end() { known_data_end = -1; }
  void store_header();
  // Stores the rows up to i, which lies past the stored ones.
  void store_through(int32_t i);
  // The number of cells of the stored data rows.
  size_t data_cells() const { return stored > 1 ? static_cast<size_t>(stored - 1) * static_cast<size_t>(y) : 0; }

  int32_t x = 0;
  int32_t y = 0;
  // The number of stored rows; may exceed x when the capacity was cut, and
  // then the rows past it are hidden.
  int32_t stored = 0;
  // Row 0, y cells once stored > 0.
  std::vector<Cell> header;
  // Rows 1 to stored - 1, as `map` finds them; may be shared.
  std::shared_ptr<CellStore> cells;
  CellMap map;
  // data_end(), or -1 when not known.
  mutable int32_t known_data_end = -1;
};
