// Times each relational operation on tables of 10,000 to 1,000,000 rows; the
// cost should grow about ten-fold per ten-fold step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "table/table.h"

namespace {

// A table of `rows` data rows and no spare rows; cell(i, j) fills data row i.
Table make_table(const std::string& name, const std::vector<std::string>& header, int32_t rows,
                 const std::function<std::string(int32_t, int32_t)>& cell) {
  Table table(name);
  Matrix& m = table.get_matrix();
  const auto columns = static_cast<int32_t>(header.size());
  m.set_size(rows + 1, columns);
  m.put_row(0, std::vector<std::string>(header));
  for (int32_t i = 1; i <= rows; ++i) {
    std::vector<std::string> row;
    for (int32_t j = 0; j < columns; ++j) row.push_back(cell(i, j));
    m.put_row(i, std::move(row));
  }
  return table;
}

// The numbers 1..rows in a fixed random order.
std::vector<int32_t> shuffled(int32_t rows) {
  std::vector<int32_t> numbers(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i) numbers[i] = i + 1;
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(42));
  return numbers;
}

// Inputs are built once per size and kept for every run.
const Table& cached(const std::string& kind, int32_t rows, const std::function<Table()>& build) {
  static std::map<std::pair<std::string, int32_t>, Table> tables;
  auto found = tables.find({kind, rows});
  if (found == tables.end()) found = tables.emplace(std::pair(kind, rows), build()).first;
  return found->second;
}

// Three columns: a key of ten values, a running number, a random number.
const Table& wide_table(int32_t rows) {
  return cached("wide", rows, [rows] {
    const std::vector<int32_t> order = shuffled(rows);
    return make_table("p", {"K", "N", "R"}, rows, [&](int32_t i, int32_t j) {
      if (j == 0) return std::to_string(i % 10);
      return std::to_string(j == 1 ? i : order[i - 1]);
    });
  });
}

void run_timed(benchmark::State& state, const std::function<Table()>& operation) {
  for (auto _ : state) {
    Table result = operation();
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Select(benchmark::State& state) {
  const Table& table = wide_table(static_cast<int32_t>(state.range(0)));
  run_timed(state, [&] { return table.select(0, "3"); });
}

void BM_SelectLess(benchmark::State& state) {
  const Table& table = wide_table(static_cast<int32_t>(state.range(0)));
  run_timed(state, [&] { return table.select_less(2, static_cast<int32_t>(state.range(0) / 2)); });
}

void BM_Project(benchmark::State& state) {
  const Table& table = wide_table(static_cast<int32_t>(state.range(0)));
  run_timed(state, [&] { return table.project({2, 0}); });
}

// A product of range/100 left rows with 100 right rows: range result rows.
void BM_Direct(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  const Table& left = cached("product left", rows, [rows] {
    return make_table("p", {"A", "B"}, rows / 100, [](int32_t i, int32_t j) { return std::to_string(i * 2 + j); });
  });
  const Table& right = cached("product right", 100, [] {
    return make_table("q", {"C"}, 100, [](int32_t i, int32_t) { return std::to_string(i); });
  });
  run_timed(state, [&] { return left.direct(right); });
}

// X,Y joined with Y,Z where every Y value occurs once on each side, in a
// different order: one match per row.
void BM_Join(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  const Table& left = wide_table(rows);
  const Table& right = cached("join right", rows, [rows] {
    return make_table("q", {"R", "Z"}, rows, [](int32_t i, int32_t j) { return std::to_string(j == 0 ? i : -i); });
  });
  const Table two_columns = left.project({1, 2});
  run_timed(state, [&] { return two_columns.join(right); });
}

// Numbered rows first..first+rows-1 over the columns K, N.
Table numbered_table(const std::string& name, int32_t rows, int32_t first) {
  return make_table(name, {"K", "N"}, rows, [first](int32_t i, int32_t j) {
    const int32_t n = first + i - 1;
    return std::to_string(j == 0 ? n % 10 : n);
  });
}

// The same join with the left rows in the right operand's order: the
// difference to BM_Join is the cost of reaching right rows out of order.
void BM_JoinSameOrder(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  const Table& left = wide_table(rows);
  const Table& right = cached("join right", rows, [rows] {
    return make_table("q", {"R", "Z"}, rows, [](int32_t i, int32_t j) { return std::to_string(j == 0 ? i : -i); });
  });
  const Table two_columns = left.project({2, 1});
  Table renamed = right;
  renamed.set_column_name("N", 0);
  run_timed(state, [&] { return two_columns.join(renamed); });
}

// Two tables of range rows, half of the right rows already on the left.
void BM_Union(benchmark::State& state) {
  const auto rows = static_cast<int32_t>(state.range(0));
  const Table& left = cached("union left", rows, [rows] { return numbered_table("p", rows, 1); });
  const Table& right = cached("union right", rows, [rows] { return numbered_table("q", rows, 1 + rows / 2); });
  run_timed(state, [&] { return left.unio(right); });
}

void BM_SortRows(benchmark::State& state) {
  const Table& table = wide_table(static_cast<int32_t>(state.range(0)));
  const Table by_random = table.project({2, 0, 1});
  for (auto _ : state) {
    state.PauseTiming();
    Table copy = by_random;
    state.ResumeTiming();
    copy.sort_rows();
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define TABLE_BENCHMARK(name) BENCHMARK(name)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)

TABLE_BENCHMARK(BM_Select);
TABLE_BENCHMARK(BM_SelectLess);
TABLE_BENCHMARK(BM_Project);
TABLE_BENCHMARK(BM_Direct);
TABLE_BENCHMARK(BM_Join);
TABLE_BENCHMARK(BM_JoinSameOrder);
TABLE_BENCHMARK(BM_Union);
TABLE_BENCHMARK(BM_SortRows);

}  // namespace
