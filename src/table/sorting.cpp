#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "table/large_block.h"
#include "table/table.h"

namespace {

// A data row with eight bytes of its column-0 text, from a depth on, packed
// into a number that orders like them. The rows are sorted eight bytes at a
// time: on the numbers first, then each run of equal numbers on the next
// eight bytes, and so on. Texts that share a long prefix (identifiers,
// paths) so cost a few passes over their keys, not comparisons of whole
// texts again and again.
struct SortKey {
  uint64_t chunk;
  int32_t row;
  uint32_t size;  // of the text past the depth, capped at kChunk + 1
};

constexpr uint32_t kChunk = 8;

using SortKeys = std::vector<SortKey, BlockAllocator<SortKey>>;
using KeyIterator = SortKeys::iterator;

SortKey sort_key(std::string_view text, int32_t row, size_t depth) {
  const std::string_view rest = text.substr(std::min(depth, text.size()));
  uint64_t chunk = 0;
  for (size_t k = 0; k < kChunk; ++k) {
    chunk = chunk << 8 | (k < rest.size() ? static_cast<unsigned char>(rest[k]) : 0u);
  }
  return {chunk, row, static_cast<uint32_t>(std::min<size_t>(rest.size(), kChunk + 1))};
}

// The column-0 text of row `row`: a long one read in place, any other one
// written into `buffer`, of Cell::kShortBytes bytes.
std::string_view column0_text(const Matrix& grid, int32_t row, char* buffer) {
  const Cell& cell = grid.cell_at(row, 0);
  if (cell.long_text()) return cell.long_view();
  return {buffer, cell.write_short(buffer)};
}

// Reads the keys of [first, last) anew at `depth`. The rows' texts lie
// scattered over memory: each is fetched a few keys ahead.
void rekey(const Matrix& grid, KeyIterator first, KeyIterator last, size_t depth) {
  constexpr ptrdiff_t kAhead = 16;
  for (KeyIterator key = first; key != last; ++key) {
    if (last - key > 2 * kAhead) __builtin_prefetch(grid.location(key[2 * kAhead].row, 0));
    if (last - key > kAhead) grid.cell_at(key[kAhead].row, 0).prefetch_text();
    char buffer[Cell::kShortBytes];
    *key = sort_key(column0_text(grid, key->row, buffer), key->row, depth);
  }
}

constexpr int kDigitBits = 8;
constexpr size_t kDigits = 64 / kDigitBits;
constexpr size_t kBuckets = size_t{1} << kDigitBits;
using Counts = std::array<std::array<size_t, kBuckets>, kDigits>;

size_t digit(uint64_t chunk, size_t d) { return (chunk >> (d * kDigitBits)) & (kBuckets - 1); }

// Distributes [first, last) into `to` by digit d, keeping the order within a
// bucket.
template <typename From, typename To>
void distribute(From first, From last, To to, size_t d, const std::array<size_t, kBuckets>& counts) {
  std::array<size_t, kBuckets> next{};
  for (size_t b = 1; b < kBuckets; ++b) next[b] = next[b - 1] + counts[b - 1];
  for (From key = first; key != last; ++key) to[next[digit(key->chunk, d)]++] = *key;
}

// A stable sort of [first, last) on the chunks: one pass per digit, least
// significant first, each stable, skipping the digits that every key
// shares. `buffer` is scratch memory, grown as needed.
void radix_sort_by_chunk(KeyIterator first, KeyIterator last, SortKeys& buffer) {
  const auto size = static_cast<size_t>(last - first);
  Counts counts{};
  for (KeyIterator key = first; key != last; ++key) {
    for (size_t d = 0; d < kDigits; ++d) ++counts[d][digit(key->chunk, d)];
  }
  if (buffer.size() < size) buffer.resize(size);
  bool in_buffer = false;
  for (size_t d = 0; d < kDigits; ++d) {
    if (std::find(counts[d].begin(), counts[d].end(), size) != counts[d].end()) continue;
    if (in_buffer) {
      distribute(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(size), first, d, counts[d]);
    } else {
      distribute(first, last, buffer.begin(), d, counts[d]);
    }
    in_buffer = !in_buffer;
  }
  if (in_buffer) std::copy(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(size), first);
}

// Merges the sorted halves [first, middle) and [middle, last) in place,
// stably, through `buffer`, which holds at least the first half: the first
// half is moved there and the merged keys fill the range from the front,
// never past the second half's next key.
void merge_halves(KeyIterator first, KeyIterator middle, KeyIterator last, SortKeys& buffer) {
  const KeyIterator from = std::copy(first, middle, buffer.begin());
  KeyIterator earlier = buffer.begin();
  KeyIterator later = middle;
  KeyIterator out = first;
  while (earlier != from) *out++ = later != last && later->chunk < earlier->chunk ? *later++ : *earlier++;
}

// From this many keys on, the two halves are sorted apart and then merged:
// the scratch memory is half the keys, not all of them, which lowers the
// peak of sorting a large table's rows by a third for one more pass.
constexpr ptrdiff_t kHalvedSort = ptrdiff_t{1} << 16;

// A stable sort of [first, last) on the chunks; `buffer` is scratch memory.
void sort_by_chunk(KeyIterator first, KeyIterator last, SortKeys& buffer) {
  if (last - first < kHalvedSort) {
    radix_sort_by_chunk(first, last, buffer);
    return;
  }
  const KeyIterator middle = first + (last - first) / 2;
  // Room for the larger half at once: growing it for the second would
  // double it.
  if (buffer.size() < static_cast<size_t>(last - middle)) buffer.resize(static_cast<size_t>(last - middle));
  radix_sort_by_chunk(first, middle, buffer);
  radix_sort_by_chunk(middle, last, buffer);
  merge_halves(first, middle, last, buffer);
}

// Below this many rows, the long texts of a run are sorted by comparing them.
constexpr ptrdiff_t kSmallRun = 32;

// A stable sort of a few keys whose texts agree on their first `depth`
// bytes, by the rest of their texts; it allocates nothing.
void insertion_sort(const Matrix& grid, KeyIterator first, KeyIterator last, size_t depth) {
  const auto less = [&grid, depth](const SortKey& a, const SortKey& b) {
    char bytes_a[Cell::kShortBytes];
    char bytes_b[Cell::kShortBytes];
    const std::string_view text_a = column0_text(grid, a.row, bytes_a);
    const std::string_view text_b = column0_text(grid, b.row, bytes_b);
    return text_a.substr(std::min(depth, text_a.size())) < text_b.substr(std::min(depth, text_b.size()));
  };
  for (KeyIterator next = first + 1; next < last; ++next) {
    const SortKey key = *next;
    KeyIterator to = next;
    for (; to != first && less(key, to[-1]); --to) *to = to[-1];
    *to = key;
  }
}

// Keys [first, last) whose texts agree on their bytes up to depth + kChunk.
struct Run {
  KeyIterator first;
  KeyIterator last;
  size_t depth;
};
// Kept as a list rather than by recursion: texts that agree on a long
// prefix would otherwise nest one call per eight bytes.
using Runs = std::vector<Run>;

// Adds each run of two or more equal chunks of [first, last), keyed at
// `depth`, to `runs`.
void add_runs(KeyIterator first, KeyIterator last, size_t depth, Runs& runs) {
  for (KeyIterator run = first; run != last;) {
    const auto end = std::find_if(run, last, [run](const SortKey& key) { return key.chunk != run->chunk; });
    if (end - run > 1) runs.push_back({run, end, depth});
    run = end;
  }
}

// Orders a run stably, leaving the runs it still holds in `runs`. A text
// that ends within the run's agreed bytes is a prefix of every longer one
// of the run (its bytes past its end read as the zero padding), so the run
// is ordered by size first; the texts longer than depth + kChunk come last,
// and are ordered by their next eight bytes.
void sort_run(const Matrix& grid, const Run& run, SortKeys& buffer, Runs& runs) {
  const auto by_size = [](const SortKey& a, const SortKey& b) { return a.size < b.size; };
  if (!std::is_sorted(run.first, run.last, by_size)) std::stable_sort(run.first, run.last, by_size);
  const auto longer = std::partition_point(run.first, run.last, [](const SortKey& key) { return key.size <= kChunk; });
  if (run.last - longer < 2) return;
  const size_t depth = run.depth + kChunk;
  if (run.last - longer < kSmallRun) {
    insertion_sort(grid, longer, run.last, depth);
    return;
  }
  rekey(grid, longer, run.last, depth);
  sort_by_chunk(longer, run.last, buffer);
  add_runs(longer, run.last, depth, runs);
}

// The data rows of `grid` in ascending byte order of column 0, stably.
std::vector<int32_t> sorted_rows(const Matrix& grid) {
  const int32_t end = grid.data_end();
  SortKeys keys;
  keys.reserve(static_cast<size_t>(end - 1));
  char text[Cell::kShortBytes];
  for (int32_t r = 1; r < end; ++r) keys.push_back(sort_key(column0_text(grid, r, text), r, 0));
  // Byte order with bytes as unsigned values, as std::string_view compares;
  // stable, so rows with equal column-0 text keep their order.
  SortKeys buffer;
  sort_by_chunk(keys.begin(), keys.end(), buffer);
  Runs runs;
  add_runs(keys.begin(), keys.end(), 0, runs);
  while (!runs.empty()) {
    const Run run = runs.back();
    runs.pop_back();
    sort_run(grid, run, buffer, runs);
  }
  buffer = SortKeys();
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
        cells[static_cast<size_t>(i) * width + j] = &grid.cell_at(i, static_cast<int32_t>(j));
      }
    }
  }
  // The first column from `from` on where rows a and b differ, compared: <0, 0 or >0.
  int compare_rows(int32_t a, int32_t b, size_t from) const {
    for (size_t j = from; j < width; ++j) {
      const int order = compare(cell(a, j), cell(b, j));
      if (order != 0) return order;
    }
    return 0;
  }
  const Cell& cell(int32_t i, size_t j) const { return *cells[static_cast<size_t>(i) * width + j]; }

  size_t width;
  std::vector<const Cell*> cells;
};

// The first eight bytes of a text as a number that orders like them: equal
// numbers leave the whole texts to compare.
uint64_t packed_prefix(const Cell& cell) {
  const CellText text = cell.view();
  uint64_t prefix = 0;
  for (size_t k = 0; k < sizeof prefix; ++k) {
    prefix = prefix << 8 | (k < text.size() ? static_cast<unsigned char>(text.data()[k]) : 0u);
  }
  return prefix;
}

// Sorts a run of rows with one column-0 text by their other cells.
void sort_run_by_later_cells(const RowCells& rows, std::vector<int32_t>::iterator run,
                             std::vector<int32_t>::iterator end) {
  if (rows.width < 2 || end - run < 2) return;
  std::vector<std::pair<uint64_t, int32_t>> keyed;
  keyed.reserve(static_cast<size_t>(end - run));
  for (auto row = run; row != end; ++row) keyed.emplace_back(packed_prefix(rows.cell(*row, 1)), *row);
  std::sort(keyed.begin(), keyed.end(), [&rows](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : rows.compare_rows(a.second, b.second, 1) < 0;
  });
  for (const auto& [prefix, row] : keyed) *run++ = row;
}

// The data rows of `grid` in order of their whole rows: sorted by column 0
// first, by the sort of sort_rows; then each run of rows with one column-0
// text by the other cells.
std::vector<int32_t> whole_row_order(const Matrix& grid) {
  std::vector<int32_t> order = sorted_rows(grid);
  const RowCells rows(grid);
  for (auto run = order.begin(); run != order.end();) {
    const auto end =
        std::find_if(run, order.end(), [&](int32_t row) { return !(rows.cell(row, 0) == rows.cell(*run, 0)); });
    sort_run_by_later_cells(rows, run, end);
    run = end;
  }
  return order;
}

}  // namespace

void Table::sort_rows_by_whole_row() {
  if (matrix.get_y() == 0) return;
  // The located cells are freed before the reorder copies the rows, so they
  // are never live beside both copies of the cells.
  matrix.reorder_rows(whole_row_order(matrix));
}
