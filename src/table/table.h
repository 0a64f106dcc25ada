// A named relation over a Matrix: row 0 holds the column names, data rows run
// from row 1 down to the first row whose column-0 cell is empty. Every
// relational operation but sort_rows returns a new table and leaves its
// operands unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "table/matrix.h"
#include "table/row_index.h"
#include "table/row_set.h"

// A test of a column's cells read as integers: whether the integer is less
// than, at most, bigger than or at least `value`.
struct IntegerTest {
  enum class Kind { less, less_equal, bigger, bigger_equal };
  int32_t column;
  Kind kind;
  int32_t value;
};

class Table {
 public:
  Table() = default;
  // An empty table with this name and a grid without dimensions.
  explicit Table(std::string name) : name(std::move(name)) {}
  // A table of only its header row, with these column names: what a pass
  // that evaluates nothing knows of a derived table.
  static Table with_header(std::string name, const std::vector<std::string>& columns);

  std::string get_name() const { return name; }
  void set_name(std::string new_name) { name = std::move(new_name); }
  Matrix& get_matrix() { return matrix; }
  const Matrix& get_matrix() const { return matrix; }
  // Header cell (0, j) = column_name; j must be a column of the grid.
  void set_column_name(std::string column_name, int32_t j);

  // Whether some row below the header, spare rows included, equals row `row`
  // of `other`; cells missing from a narrower `other` read as empty.
  bool has_row(const Table& other, int32_t row) const;

  // Console form: "A tabla neve: " and the name, then the grid.
  void print(std::ostream& out) const;
  // Text form: the name, then the grid's header line and data lines.
  void print_to(std::ostream& out) const;

  // Selections and projections share the operand's cells (see Matrix).
  // The rows whose cell in `column` equals `value`.
  Table select(int32_t column, std::string value) const;
  // The rows that select() keeps for each (column, value) of `wanted` in
  // turn, under the name it gives them, found in one pass: an atom of many
  // constants costs their number, not its square. With `keep_name`, the
  // result keeps this table's name, which spares a name of one "_select"
  // per value.
  Table select_all(const std::vector<std::pair<int32_t, std::string_view>>& wanted, bool keep_name = false) const;
  // The integer selections are named after their test, "less" for < and
  // "bigger" for >, with "_equal" for the test that also holds on equality.
  // The rows whose cell in `column`, read as an integer, is < `value`.
  Table select_less(int32_t column, int32_t value) const;
  // ... is <= `value`.
  Table select_less_equal(int32_t column, int32_t value) const;
  // ... is > `value`.
  Table select_bigger(int32_t column, int32_t value) const;
  // ... is >= `value`.
  Table select_bigger_equal(int32_t column, int32_t value) const;
  // The rows that pass every test, under this table's name: the selections
  // of the tests one after the other in one pass. When every row passes,
  // this table as it is, with no list of rows to read through.
  Table select_integers(const std::vector<IntegerTest>& tests) const;
  // The visible rows, header included, cut down to `columns` in that order.
  Table project(std::vector<int32_t> columns) const;
  // The Cartesian product of the data rows of both tables ("direct" as in the
  // direct product).
  Table direct(const Table& other) const;
  // The natural join on equal column names; the product when none is shared.
  Table join(const Table& other) const;
  // The column names of join(other), in order.
  std::vector<std::string> join_columns(const Table& other) const;
  // join(other).project(columns), without ever writing the columns that the
  // projection drops.
  Table join_project(const Table& other, const std::vector<int32_t>& columns) const;
  // The same without its repeated rows: each row is written once, so the
  // result is never larger than its set of rows. `other_index`, when given,
  // is other.index_on(join_key_columns(other)), made before (or such an
  // index in parts, each over later rows than the one before): a table read
  // by many joins is indexed once. `held`, when given and as wide as the
  // result, holds rows the result may leave out (the rows of the table it
  // is merged into): they are never written. A result whose rows end early
  // (at an empty first cell) keeps them, so that it ends where it would.
  // `none_held`, when given, tells whether `held` was used: then no row of
  // the result is a row of `held`.
  Table join_project_distinct(const Table& other, const std::vector<int32_t>& columns, RowIndexParts other_index = {},
                              const RowSet* held = nullptr, bool* none_held = nullptr) const;
  // The columns of `other` that join(other) matches on, in the order its
  // index keys them.
  std::vector<int32_t> join_key_columns(const Table& other) const;
  // The index of the data rows on `columns` that a join builds for its right
  // side; it reads this table's grid, which must outlive it unchanged.
  std::unique_ptr<RowIndex> index_on(const std::vector<int32_t>& columns) const;
  // The union ("unio", its Latin name): this table's visible rows, then the
  // rows of `other` that this one lacks.
  Table unio(const Table& other) const;
  // Becomes unio(other) in place, keeping its name; `rows` indexes this
  // table's grid and is kept up to date.
  void merge(const Table& other, RowSet& rows);
  // The same as a set: each row of `other` that this table lacks is added
  // once, however often `other` holds it.
  void merge_distinct(const Table& other, RowSet& rows);
  // merge_distinct(other, rows) for an `other` whose rows are data rows,
  // none twice and none in `rows` (a join_project_distinct that used
  // `rows`): they are added without being looked up.
  void merge_new(const Table& other, RowSet& rows);
  // This table's visible rows with every repeat of an earlier row left out.
  Table distinct() const;
  // Puts the data rows in ascending byte order of column 0, stably.
  void sort_rows();
  // Puts the data rows in ascending order of the whole row: cell by cell
  // from the first, each in byte order (a prefix first); equal rows kept.
  void sort_rows_by_whole_row();

 private:
  // merge() or, when `distinct`, merge_distinct().
  void merge_rows(const Table& other, RowSet& rows, bool distinct);

  std::string name;
  Matrix matrix;
};
