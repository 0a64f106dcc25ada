#include <utility>

#include "table/row_range.h"
#include "table/table.h"
#include "text/scanning.h"

namespace {

// A copy of `table` under `table_name` holding the header and, in order, every
// row below it whose cell in `column` passes the test. Every row of the
// capacity is tested; the unstored ones are empty, and a passing empty row
// copied behind the kept rows changes nothing, so they need no visit.
template <typename Passes>
Table select_rows(const Table& table, std::string table_name, int32_t column, Passes passes) {
  const Matrix& from = table.get_matrix();
  Table result(std::move(table_name));
  Matrix& to = result.get_matrix();
  to.set_size(from.get_x(), from.get_y());
  if (from.get_x() > 0) to.copy_cells(0, 0, from, 0, 0, from.get_y());
  int32_t out = 1;
  const int32_t end = stored_rows_end(from);
  for (int32_t r = 1; r < end; ++r) {
    if (passes(from.get(r, column))) to.copy_cells(out++, 0, from, r, 0, from.get_y());
  }
  return result;
}

}  // namespace

Table Table::select(int32_t column, std::string value) const {
  return select_rows(*this, name + "_select", column,
                     [&value](std::string_view cell) { return cell == value; });
}

Table Table::select_less(int32_t column, int32_t value) const {
  return select_rows(*this, name + "_select_less", column,
                     [value](std::string_view cell) { return read_integer(cell) < value; });
}

Table Table::select_less_equal(int32_t column, int32_t value) const {
  return select_rows(*this, name + "_select_less", column,
                     [value](std::string_view cell) { return read_integer(cell) <= value; });
}

Table Table::select_bigger(int32_t column, int32_t value) const {
  return select_rows(*this, name + "_select_bigger", column,
                     [value](std::string_view cell) { return read_integer(cell) > value; });
}

Table Table::select_bigger_equal(int32_t column, int32_t value) const {
  return select_rows(*this, name + "_select_bigger", column,
                     [value](std::string_view cell) { return read_integer(cell) >= value; });
}
