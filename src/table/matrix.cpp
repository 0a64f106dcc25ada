#include "table/matrix.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

[[noreturn]] void guard_failed(const char* condition) {
  std::fprintf(stderr, "matrix: guard failed: %s\n", condition);
  std::abort();
}


}  // namespace

Matrix::Matrix(int32_t rows, int32_t columns) : x(rows), y(columns) {}

void Matrix::allocate() {
  cells.clear();
  stored = 0;
}

void Matrix::set_size(int32_t rows, int32_t columns) {
  x = rows;
  y = columns;
  allocate();
}

void Matrix::check(int32_t i, int32_t j) const {
  if (!(0 <= i && i < x)) guard_failed("0 <= i && i < x");
  if (!(0 <= j && j < y)) guard_failed("0 <= j && j < y");
}

void Matrix::store_through(int32_t i) {
  if (i < stored) return;
  stored = i + 1;
  cells.grow_to(index(stored, 0));
}

void Matrix::truncate_rows(int32_t rows) {
  if (rows >= stored) return;
  stored = rows < 0 ? 0 : rows;
  cells.truncate(index(stored, 0));
}

Cell& Matrix::at(int32_t i, int32_t j) {
  check(i, j);
  store_through(i);
  return cells[index(i, j)];
}

std::string_view Matrix::get(int32_t i, int32_t j) const {
  check(i, j);
  return i < stored ? cells[index(i, j)].view() : std::string_view();
}

int32_t Matrix::used_rows() const {
  if (y == 0) return 0;
  for (int32_t i = 0; i < stored; ++i) {
    if (cells[index(i, 0)].empty()) return i;
  }
  return stored < x ? stored : x;
}

void Matrix::copy_cells(int32_t i, int32_t j, const Matrix& from, int32_t src_row,
                        int32_t src_column, int32_t count) {
  if (count <= 0) return;
  check(i, j + count - 1);
  from.check(src_row, src_column + count - 1);
  store_through(i);
  for (int32_t k = 0; k < count; ++k) {
    cells[index(i, j + k)] = from.get(src_row, src_column + k);
  }
}

namespace {

// Rows are gathered into blocks so that a stream write covers many cells.
class BlockWriter {
 public:
  explicit BlockWriter(std::ostream& out) : out(out) { block.reserve(kBlockSize); }
  ~BlockWriter() { flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  void add(std::string_view text) { block += text; }
  void add(char c) { block += c; }
  void end_row() {
    block += '\n';
    if (block.size() >= kBlockSize) flush();
  }

 private:
  static constexpr size_t kBlockSize = 1 << 16;
  void flush() {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    block.clear();
  }
  std::ostream& out;
  std::string block;
};

}  // namespace

void Matrix::print(std::ostream& out) const {
  BlockWriter writer(out);
  const int32_t end = used_rows();
  for (int32_t i = 0; i < end; ++i) {
    for (int32_t j = 0; j < y; ++j) {
      writer.add(cells[index(i, j)]);
      writer.add('\t');
    }
    writer.end_row();
  }
}

void Matrix::print_to(std::ostream& out) const {
  if (x == 0 || y == 0) return;
  BlockWriter writer(out);
  writer.add('(');
  for (int32_t j = 0; j < y; ++j) {
    writer.add(get(0, j));
    writer.add(j + 1 == y ? ')' : ',');
  }
  writer.end_row();
  const int32_t end = used_rows();
  for (int32_t i = 1; i < end; ++i) {
    for (int32_t j = 0; j < y; ++j) {
      if (j) writer.add(',');
      writer.add(cells[index(i, j)]);
    }
    writer.end_row();
  }
}
