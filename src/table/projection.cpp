#include "table/table.h"

Table Table::project(std::vector<int32_t> columns) const {
  Table result(name + "_project");
  // The rows keep their numbers, down to the operand's first empty column-0
  // cell, whatever the list holds.
  result.matrix = matrix.with_columns(columns, matrix.visible_end());
  return result;
}
