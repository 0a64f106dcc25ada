// The join indexes of the tables a fixpoint derives, each in parts over runs
// of a table's rows (which grow only at their end): a round indexes only its
// new rows, and a part merges with the one before it once that is less than
// twice as large, so that a row is indexed again a few times, not per round.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "table/row_index.h"
#include "table/table.h"

class GrowingIndexes {
 public:
  // `view` reads the rows of `table` before row `end` (a view of them that
  // shares its rows' numbers), until forget_views().
  void read_as(const Table* view, const Table& table, int32_t end);
  void forget_views();
  // The index on `columns` of the rows that `view`, one given to read_as(),
  // reads with a cell in each of them, in parts; none for another table.
  RowIndexParts parts(const Table* view, const std::vector<int32_t>& columns);
  // Forgets every index, before the tables change otherwise.
  void clear();

 private:
  struct Part {
    int32_t begin;
    int32_t end;
    std::unique_ptr<RowIndex> index;
  };
  struct Index {
    std::vector<Part> parts;
    std::vector<const RowIndex*> found;
  };
  // Index `index`'s parts cover the rows before `end`, one of them ending
  // there.
  static void cover(const Matrix& grid, const std::vector<int32_t>& columns, int32_t end, Index& index);
  // Merges the last parts, which end at `covered`, while the last is more
  // than half as large as the one before it.
  static void merge_last_parts(const Matrix& grid, const std::vector<int32_t>& columns, int32_t covered,
                               std::vector<Part>& parts);
  static Part make_part(const Matrix& grid, const std::vector<int32_t>& columns, int32_t begin, int32_t end);

  std::unordered_map<const Table*, std::pair<const Matrix*, int32_t>> views;
  std::map<std::pair<const Matrix*, std::vector<int32_t>>, Index> indexes;
};
