// The loader: skips the rule section, then reads each stored table as a
// header line name(col,...) and comma-separated data lines up to an empty
// line. Lines outside that format are reported and skipped, never stored.

#include <algorithm>

#include "database/database.h"

namespace {

struct Header {
  std::string table_name;
  std::vector<std::string> columns;
};

// Cuts a header line into its table name and column names; the problem, if
// any, is the reason the line is no header.
std::optional<Header> read_header(const std::string& line, std::string& problem) {
  const size_t open = line.find('(');
  if (open == std::string::npos) {
    problem = "table header has no '('; the table is skipped";
    return std::nullopt;
  }
  const size_t close = line.find(')', open);
  if (close == std::string::npos) {
    problem = "table header has no ')' after its '('; the table is skipped";
    return std::nullopt;
  }
  Header header{line.substr(0, open), {}};
  size_t pos = open + 1;
  for (;;) {
    const size_t comma = std::min(line.find(',', pos), close);
    header.columns.push_back(line.substr(pos, comma - pos));
    if (comma == close) return header;
    pos = comma + 1;
  }
}

// The cells of a data line, cut at every "," and ")": views into the line.
void read_cells(std::string_view line, std::vector<std::string_view>& cells) {
  cells.clear();
  size_t start = 0;
  for (size_t pos = 0; pos <= line.size(); ++pos) {
    if (pos == line.size() || line[pos] == ',' || line[pos] == ')') {
      cells.push_back(line.substr(start, pos - start));
      start = pos + 1;
    }
  }
}

}  // namespace

void Database::fill_table() {
  if (!open_input("\nFile Open Faild in fill_table!\n")) return;
  while (!in.next_view().empty()) {
  }
  for (std::string line = in.next(); !in.at_end() || !line.empty(); line = in.next()) {
    if (line.empty()) continue;  // extra empty lines between tables
    load_table(line);
  }
  if (in.read_failed()) diagnostics.file_error(file_name, "cannot read input file", in.error());
  in.close();
}

// Loads one table from its header line and the data lines after it.
void Database::load_table(const std::string& header_line) {
  std::string problem;
  std::optional<Header> header = read_header(header_line, problem);
  if (!header) {
    diagnostics.error(in.line_number(), problem);
    while (!in.next_view().empty()) {
    }
    return;
  }
  auto table = std::make_unique<Table>(header->table_name);
  Matrix& grid = table->get_matrix();
  const auto width = static_cast<int32_t>(header->columns.size());
  grid.set_size(1000, width);
  grid.put_row(0, std::move(header->columns));
  if (grid.get(0, 0).empty()) {
    skip_hidden_rows(table->get_name());
    add_table(std::move(table));
    return;
  }
  int32_t row = 1;
  std::vector<std::string_view> cells;
  // The line and its cells are views into the reader, kept only until the row
  // is stored.
  for (std::string_view line = in.next_view(); !line.empty(); line = in.next_view()) {
    read_cells(line, cells);
    if (!fit_data_line(cells, width, table->get_name())) continue;
    grid.ensure_rows(row + 1);
    grid.put_row(row++, cells);
  }
  add_table(std::move(table));
}

// A table whose first column has no name ends before its first row, so its
// data lines could never be seen: they are reported once and skipped.
void Database::skip_hidden_rows(const std::string& table_name) {
  if (in.next_view().empty()) return;
  diagnostics.error(in.line_number(), "the first column of table '" + table_name +
                                          "' has no name, which hides every row; its data lines are skipped");
  while (!in.next_view().empty()) {
  }
}

// Pads or trims a data line's cells to the table's width; false (with the
// reason reported) when the line cannot be stored.
bool Database::fit_data_line(std::vector<std::string_view>& cells, int32_t width,
                             const std::string& table_name) {
  if (cells[0].empty()) {
    diagnostics.error(in.line_number(), "data line starts with an empty cell; the line is skipped");
    return false;
  }
  const auto count = static_cast<int32_t>(cells.size());
  if (count > width) {
    const bool extras_empty = std::all_of(cells.begin() + width, cells.end(),
                                          [](std::string_view cell) { return cell.empty(); });
    const std::string shape = "data line has " + count_of(count, "cell") + " but table '" +
                              table_name + "' has " + count_of(width, "column");
    if (!extras_empty) {
      diagnostics.error(in.line_number(), shape + "; the line is skipped");
      return false;
    }
    diagnostics.warning(in.line_number(), shape + "; the empty cells after the last column are dropped");
  }
  cells.resize(static_cast<size_t>(width));
  return true;
}
