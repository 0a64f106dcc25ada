#include "sql/sql_rows.h"

namespace {

// Rows per statement, and bytes of text at which a batch ends sooner.
constexpr size_t kRowsPerInsert = 1000;
constexpr size_t kRowsPerSplit = 100000;
constexpr size_t kBytesPerBatch = 1 << 24;

std::string column_list(int32_t width) {
  std::string out = "ord";
  for (int32_t k = 0; k < width; ++k) out += ", c" + std::to_string(k);
  return out;
}

// INSERT INTO t (ord, c0, ...) VALUES (1, 'a', ...), (2, ...), ...
void write_values(SqlDialect dialect, const Matrix& grid, const std::string& sql_table, std::ostream& out) {
  const std::string head = "INSERT INTO " + sql_table + " (" + column_list(grid.get_y()) + ") VALUES\n";
  std::string batch;
  size_t rows = 0;
  for (int32_t i = 1; i < grid.stored_end(); ++i) {
    batch += rows == 0 ? head : ",\n";
    batch += '(';
    batch += std::to_string(i);
    for (int32_t j = 0; j < grid.get_y(); ++j) batch += ", " + sql_literal(dialect, grid.get(i, j));
    batch += ")";
    if (++rows == kRowsPerInsert || batch.size() >= kBytesPerBatch) {
      out << batch << ";\n";
      batch.clear();
      rows = 0;
    }
  }
  if (rows > 0) out << batch << ";\n";
}

// A cell in COPY's text format: backslash, tab and carriage return escaped
// (a cell holds no line break), so that no row reads as the end marker, and
// every other byte but printable ASCII written \xHH.
void append_copy_cell(std::string& line, std::string_view cell) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (char c : cell) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      line += "\\\\";
    } else if (c == '\t') {
      line += "\\t";
    } else if (c == '\r') {
      line += "\\r";
    } else if (byte < 0x20 || byte > 0x7E) {
      line += "\\x";
      line += kDigits[byte >> 4];
      line += kDigits[byte & 15];
    } else {
      line += c;
    }
  }
}

// COPY t (ord, c0, ...) FROM STDIN, the rows, then the end marker.
void write_copy(const Matrix& grid, const std::string& sql_table, std::ostream& out) {
  out << "COPY " << sql_table << " (" << column_list(grid.get_y()) << ") FROM STDIN;\n";
  std::string line;
  for (int32_t i = 1; i < grid.stored_end(); ++i) {
    line = std::to_string(i);
    for (int32_t j = 0; j < grid.get_y(); ++j) {
      line += '\t';
      append_copy_cell(line, grid.get(i, j));
    }
    line += '\n';
    out << line;
  }
  out << "\\.\n";
}

void write_split_batch(const std::string& sql_table, int32_t width, int32_t first, const std::string& rows,
                       std::ostream& out) {
  std::string cells;
  for (int32_t k = 1; k <= width; ++k) cells += ", cells[" + std::to_string(k) + "]";
  out << "INSERT INTO " << sql_table << " (" << column_list(width) << ") SELECT " << first - 1 << " + ord" << cells
      << " FROM (SELECT generate_subscripts(lines, 1) AS ord, string_split(unnest(lines), ',') AS cells FROM "
         "(SELECT string_split("
      << sql_literal(SqlDialect::duckdb, rows) << ", chr(10)) AS lines) AS l) AS r;\n";
}

// One text per batch, its rows joined by line breaks and its cells by ",",
// split again by the engine.
void write_split(const Matrix& grid, const std::string& sql_table, std::ostream& out) {
  std::string rows;
  int32_t first = 1;
  for (int32_t i = 1; i < grid.stored_end(); ++i) {
    if (i > first) rows += '\n';
    for (int32_t j = 0; j < grid.get_y(); ++j) {
      if (j) rows += ',';
      rows += grid.get(i, j);
    }
    if (static_cast<size_t>(i - first + 1) == kRowsPerSplit || rows.size() >= kBytesPerBatch) {
      write_split_batch(sql_table, grid.get_y(), first, rows, out);
      rows.clear();
      first = i + 1;
    }
  }
  if (first < grid.stored_end()) write_split_batch(sql_table, grid.get_y(), first, rows, out);
}

}  // namespace

void write_sql_rows(SqlDialect dialect, const Table& table, const std::string& sql_table, std::ostream& out) {
  const Matrix& grid = table.get_matrix();
  if (grid.stored_end() <= 1) return;
  switch (dialect) {
    case SqlDialect::postgresql:
      return write_copy(grid, sql_table, out);
    case SqlDialect::duckdb:
      return write_split(grid, sql_table, out);
    default:
      return write_values(dialect, grid, sql_table, out);
  }
}
