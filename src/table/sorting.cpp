#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "table/large_block.h"
#include "table/table.h"

namespace {

// A data row with the first eight bytes of its column-0 text packed into a
// number that orders like them. Sorting on the numbers first leaves only
// rows with equal packed bytes to compare by their whole text.
struct SortKey {
  uint64_t prefix;
  int32_t row;
  uint32_t size;  // of the text, capped at kWhole + 1
};

// Texts up to this size are packed whole.
constexpr uint32_t kWhole = 8;

SortKey sort_key(const Matrix& grid, int32_t row) {
  const std::string_view text = grid.get(row, 0);
  uint64_t prefix = 0;
  for (size_t k = 0; k < sizeof prefix; ++k) {
    prefix = prefix << 8 | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0u);
  }
  return {prefix, row, static_cast<uint32_t>(std::min<size_t>(text.size(), kWhole + 1))};
}

using SortKeys = std::vector<SortKey, BlockAllocator<SortKey>>;

constexpr int kDigitBits = 8;
constexpr size_t kDigits = 64 / kDigitBits;
constexpr size_t kBuckets = size_t{1} << kDigitBits;
using Counts = std::array<std::array<size_t, kBuckets>, kDigits>;

size_t digit(uint64_t prefix, size_t d) { return (prefix >> (d * kDigitBits)) & (kBuckets - 1); }

// Distributes `from` into `to` by digit d, keeping the order within a bucket.
void distribute(const SortKeys& from, SortKeys& to, size_t d,
                const std::array<size_t, kBuckets>& counts) {
  std::array<size_t, kBuckets> next{};
  for (size_t b = 1; b < kBuckets; ++b) next[b] = next[b - 1] + counts[b - 1];
  for (const SortKey& key : from) to[next[digit(key.prefix, d)]++] = key;
}

// A stable sort on the prefixes: one pass per digit, least significant
// first, each stable, skipping the digits that every key shares.
void sort_by_prefix(SortKeys& keys) {
  Counts counts{};
  for (const SortKey& key : keys) {
    for (size_t d = 0; d < kDigits; ++d) ++counts[d][digit(key.prefix, d)];
  }
  SortKeys buffer(keys.size());
  for (size_t d = 0; d < kDigits; ++d) {
    if (std::find(counts[d].begin(), counts[d].end(), keys.size()) != counts[d].end()) continue;
    distribute(keys, buffer, d, counts[d]);
    keys.swap(buffer);
  }
}

// Orders a run of equal prefixes by the whole texts, stably. Texts of at
// most eight bytes are alike but for NUL bytes against the padding, so their
// sizes order them.
void sort_run(const Matrix& grid, SortKeys::iterator run, SortKeys::iterator end) {
  if (std::all_of(run, end, [](const SortKey& key) { return key.size <= kWhole; })) {
    const auto by_size = [](const SortKey& a, const SortKey& b) { return a.size < b.size; };
    if (!std::is_sorted(run, end, by_size)) std::stable_sort(run, end, by_size);
    return;
  }
  std::stable_sort(run, end, [&grid](const SortKey& a, const SortKey& b) {
    return grid.get(a.row, 0) < grid.get(b.row, 0);
  });
}

// Orders each run of equal prefixes by the whole text.
void sort_equal_prefixes(const Matrix& grid, SortKeys& keys) {
  for (auto run = keys.begin(); run != keys.end();) {
    const auto end = std::find_if(run, keys.end(), [run](const SortKey& key) { return key.prefix != run->prefix; });
    if (end - run > 1) sort_run(grid, run, end);
    run = end;
  }
}

}  // namespace

namespace {

// The data rows of `grid` in ascending byte order of column 0, stably.
std::vector<int32_t> sorted_rows(const Matrix& grid) {
  const int32_t end = grid.data_end();
  SortKeys keys;
  keys.reserve(static_cast<size_t>(end - 1));
  for (int32_t r = 1; r < end; ++r) keys.push_back(sort_key(grid, r));
  // Byte order with bytes as unsigned values, as std::string_view compares;
  // stable, so rows with equal column-0 text keep their order.
  sort_by_prefix(keys);
  sort_equal_prefixes(grid, keys);
  std::vector<int32_t> order;
  order.reserve(keys.size());
  for (const SortKey& key : keys) order.push_back(key.row);
  return order;
}

}  // namespace

void Table::sort_rows() {
  // Rows are gathered in sorted order, out of store order, straight from
  // the store the grid reads (see reorder_rows): a view is not copied first.
  // The sort keys are gone by then, so the new store can take their memory.
  matrix.reorder_rows(sorted_rows(matrix));
}

namespace {

// The cells of the data rows of a grid, located once: cell (i, j) of data row
// i is cells[i * width + j].
struct RowCells {
  explicit RowCells(const Matrix& grid) : width(static_cast<size_t>(grid.get_y())) {
    const int32_t end = grid.data_end();
    cells.resize(static_cast<size_t>(end) * width);
    for (int32_t i = 1; i < end; ++i) {
      for (size_t j = 0; j < width; ++j) {
        cells[static_cast<size_t>(i) * width + j] = grid.get(i, static_cast<int32_t>(j));
      }
    }
  }
  // The first column from `from` on where rows a and b differ, compared: <0, 0 or >0.
  int compare(int32_t a, int32_t b, size_t from) const {
    for (size_t j = from; j < width; ++j) {
      const int order = cell(a, j).compare(cell(b, j));
      if (order != 0) return order;
    }
    return 0;
  }
  std::string_view cell(int32_t i, size_t j) const { return cells[static_cast<size_t>(i) * width + j]; }

  size_t width;
  std::vector<std::string_view> cells;
};

// The first eight bytes of a text as a number that orders like them: equal
// numbers leave the whole texts to compare.
uint64_t packed_prefix(std::string_view text) {
  uint64_t prefix = 0;
  for (size_t k = 0; k < sizeof prefix; ++k) {
    prefix = prefix << 8 | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0u);
  }
  return prefix;
}

// Sorts a run of rows with one column-0 text by their other cells, and
// drops its repeated rows; returns the end of the rows kept.
std::vector<int32_t>::iterator sort_run_as_set(const RowCells& rows, std::vector<int32_t>::iterator run,
                                               std::vector<int32_t>::iterator end) {
  if (rows.width < 2 || end - run < 2) return rows.width < 2 ? run + 1 : end;
  std::vector<std::pair<uint64_t, int32_t>> keyed;
  keyed.reserve(static_cast<size_t>(end - run));
  for (auto row = run; row != end; ++row) keyed.emplace_back(packed_prefix(rows.cell(*row, 1)), *row);
  std::sort(keyed.begin(), keyed.end(), [&rows](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : rows.compare(a.second, b.second, 1) < 0;
  });
  auto kept = run;
  for (size_t k = 0; k < keyed.size(); ++k) {
    if (k == 0 || keyed[k].first != keyed[k - 1].first || rows.compare(keyed[k].second, keyed[k - 1].second, 1) != 0) {
      *kept++ = keyed[k].second;
    }
  }
  return kept;
}

}  // namespace

void Table::sort_rows_as_set() {
  // Sorted by column 0 first, by the sort of sort_rows; then each run of
  // rows with one column-0 text by the other cells, each row kept once.
  if (matrix.get_y() == 0) return;
  std::vector<int32_t> order = sorted_rows(matrix);
  const RowCells rows(matrix);
  auto kept = order.begin();
  for (auto run = order.begin(); run != order.end();) {
    const auto end =
        std::find_if(run, order.end(), [&](int32_t row) { return rows.cell(row, 0) != rows.cell(*run, 0); });
    const auto run_kept = sort_run_as_set(rows, run, end);
    kept = std::move(run, run_kept, kept);
    run = end;
  }
  order.erase(kept, order.end());
  matrix.reorder_rows(order);
}
