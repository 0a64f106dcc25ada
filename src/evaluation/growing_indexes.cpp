#include "evaluation/growing_indexes.h"

#include <algorithm>

namespace {

// A kept index holds a table's rows while the fixpoint lasts; buckets of a
// few rows each cost a look-up one cache line at most.
constexpr size_t kRowsPerBucket = 8;

}  // namespace

void GrowingIndexes::read_as(const Table* view, const Table& table, int32_t end) {
  views[view] = {&table.get_matrix(), end};
}

void GrowingIndexes::forget_views() { views.clear(); }

void GrowingIndexes::clear() {
  views.clear();
  indexes.clear();
}

RowIndexParts GrowingIndexes::parts(const Table* view, const std::vector<int32_t>& columns) {
  const auto found = views.find(view);
  if (found == views.end()) return {};
  const auto [grid, end] = found->second;
  Index& index = indexes[{grid, columns}];
  cover(*grid, columns, end, index);
  index.found.clear();
  for (const Part& part : index.parts) {
    if (part.end > end) break;
    index.found.push_back(part.index.get());
  }
  return index.found;
}

void GrowingIndexes::cover(const Matrix& grid, const std::vector<int32_t>& columns, int32_t end, Index& index) {
  std::vector<Part>& parts = index.parts;
  const int32_t covered = parts.empty() ? 1 : parts.back().end;
  if (end > covered) {
    // The new rows stay a part of their own, which an atom reading the table
    // without them leaves out.
    merge_last_parts(grid, columns, covered, parts);
    parts.push_back(make_part(grid, columns, covered, end));
    return;
  }
  // A part that runs past `end` is split there.
  const auto inside =
      std::find_if(parts.begin(), parts.end(), [end](const Part& part) { return part.begin < end && end < part.end; });
  if (inside == parts.end()) return;
  Part after = make_part(grid, columns, end, inside->end);
  *inside = make_part(grid, columns, inside->begin, end);
  parts.insert(inside + 1, std::move(after));
}

// Each part is then at least twice as large as the next.
void GrowingIndexes::merge_last_parts(const Matrix& grid, const std::vector<int32_t>& columns, int32_t covered,
                                      std::vector<Part>& parts) {
  if (parts.empty()) return;
  size_t first = parts.size() - 1;
  while (first > 0 && parts[first - 1].end - parts[first - 1].begin < 2 * (covered - parts[first].begin)) --first;
  if (first + 1 == parts.size()) return;
  // The merged parts go before their rows are indexed again, so that an old
  // and a new index of the same rows are never held at once.
  const int32_t begin = parts[first].begin;
  parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(first), parts.end());
  parts.push_back(make_part(grid, columns, begin, covered));
}

GrowingIndexes::Part GrowingIndexes::make_part(const Matrix& grid, const std::vector<int32_t>& columns, int32_t begin,
                                               int32_t end) {
  return {begin, end,
          std::make_unique<RowIndex>(grid, columns, rows_with_cells(grid, columns, begin, end), kRowsPerBucket)};
}
