// Where a grid finds the cells of its data rows in a store of rows that it may
// share with other grids: data row i (from 1) is store row i - 1 or the row
// that a shared list names, column j is column j or the one a list names.
// Maps compose, so a view of a view still reads the store directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CellMap {
 public:
  // The identity over store rows of `width` cells.
  explicit CellMap(int32_t width = 0) : stride(static_cast<size_t>(width)) {}

  // The store index of cell (i, j) of a data row, i >= 1.
  size_t index(int32_t i, int32_t j) const { return row_start(i) + column(static_cast<size_t>(j)); }
  // The store index of the first cell of the store row that data row i is.
  size_t row_start(int32_t i) const { return slot(i) * stride; }
  // The number of cells of a store row.
  size_t width() const { return stride; }
  // The store column of column j.
  size_t column(size_t j) const { return columns.empty() ? j : static_cast<size_t>(columns[j]); }
  // Whether this is the identity over store rows of `width` cells.
  bool is_identity(int32_t width) const { return !rows && columns.empty() && stride == static_cast<size_t>(width); }

  // The store row that data row i (from 1) reads.
  size_t store_row(int32_t i) const { return slot(i); }
  // Whether the data rows are found through a list of store rows.
  bool lists_rows() const { return rows != nullptr; }
  // The store row of each data row from 1 on, or null for the identity.
  const int32_t* row_list() const { return rows ? rows->data() : nullptr; }

  // The map whose data row k + 1 is data row picked[k] of this one.
  CellMap with_rows(const std::vector<int32_t>& picked) const;
  // Whether `other` reads store rows of the same width through the same
  // columns, so that its data rows can become data rows of this map.
  bool reads_like(const CellMap& other) const { return stride == other.stride && columns == other.columns; }
  // Keeps the first `kept` data rows, then adds data rows `picked` of `from`,
  // which reads_like() this map.
  void append_rows(size_t kept, const CellMap& from, const std::vector<int32_t>& picked);
  // The map whose column k is column picked[k] of this one.
  CellMap with_columns(const std::vector<int32_t>& picked) const;

 private:
  size_t slot(int32_t i) const {
    return rows ? static_cast<size_t>((*rows)[static_cast<size_t>(i) - 1]) : static_cast<size_t>(i) - 1;
  }

  // Store rows; null for the identity. Shared, as views of one selection
  // differ in their columns or in how many rows they read; changed only
  // by the one map that holds it.
  std::shared_ptr<std::vector<int32_t>> rows;
  // Store columns; empty for the identity.
  std::vector<int32_t> columns;
  size_t stride;
};
