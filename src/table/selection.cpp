#include <utility>
#include <vector>

#include "table/table.h"
#include "text/scanning.h"

namespace {

// A view of `table` under `table_name` holding the header and, in order,
// every row below it whose cell in `column` passes the test. Every row of the
// capacity is tested; the unstored ones are empty, and a passing empty row
// behind the kept rows changes nothing, so they need no visit.
template <typename Passes>
Table select_rows(const Table& table, std::string table_name, int32_t column, Passes passes) {
  const Matrix& from = table.get_matrix();
  std::vector<int32_t> rows;
  const int32_t end = from.stored_end();
  for (int32_t r = 1; r < end; ++r) {
    if (passes(from.get(r, column))) rows.push_back(r);
  }
  Table result(std::move(table_name));
  result.get_matrix() = from.with_rows(rows);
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
