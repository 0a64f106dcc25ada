// The join indexes of the tables a fixpoint derives, which grow in place
// between its rounds. Each index is kept in parts over successive runs of a
// table's rows, so that a round indexes only the rows added since the last
// one; a part is merged with the one before it once that is less than twice
// as large, so that an index has few parts and a row is indexed again only a
// few times in all, not once a round. The tables grow only at their ends
// while their parts are kept.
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
  static Part make_part(const Matrix& grid, const std::vector<int32_t>& columns, int32_t begin, int32_t end);

  std::unordered_map<const Table*, std::pair<const Matrix*, int32_t>> views;
  std::map<std::pair<const Matrix*, std::vector<int32_t>>, Index> indexes;
};
