/*
 * Turns picked rows and columns into store positions by looking each up in the current map. The
 * two selections return a changed copy, while append_rows() edits its own map and so must first
 * hold its row list alone.
 */
#include "table/cell_map.h"

#include <utility>

CellMap CellMap::with_rows(const std::vector<int32_t>& picked) const {
  auto slots = std::make_shared<std::vector<int32_t>>();
  slots->reserve(picked.size());
  for (int32_t i : picked) slots->push_back(static_cast<int32_t>(slot(i)));
  CellMap map = *this;
  map.rows = std::move(slots);
  return map;
}

CellMap CellMap::with_columns(const std::vector<int32_t>& picked) const {
  CellMap map = *this;
  map.columns.clear();
  // Picking {0, 1} from a stride of 3 keeps its list, since the identity must cover the whole
  // store row.
  bool identity = picked.size() == stride;
  for (size_t k = 0; k < picked.size(); ++k) {
    map.columns.push_back(static_cast<int32_t>(column(static_cast<size_t>(picked[k]))));
    identity = identity && map.columns[k] == static_cast<int32_t>(k);
  }
  // The identity stays empty, so that a grid that owns its store and picks
  // every column in order can still write in place.
  if (identity) map.columns.clear();
  return map;
}

void CellMap::append_rows(size_t kept, const CellMap& from, const std::vector<int32_t>& picked) {
  // An identity has no list to extend, so with kept = 3 it first writes out 0, 1, 2.
  if (!rows || rows.use_count() > 1) {
    auto own = std::make_shared<std::vector<int32_t>>();
    own->reserve(kept + picked.size());
    for (size_t i = 1; i <= kept; ++i) own->push_back(static_cast<int32_t>(slot(static_cast<int32_t>(i))));
    rows = std::move(own);
  }
  rows->resize(kept);
  for (int32_t i : picked) rows->push_back(static_cast<int32_t>(from.slot(i)));
}
