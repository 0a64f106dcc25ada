// The loader: skips the rule section, then reads each stored table as a
// header line name(col,...) and comma-separated data lines up to an empty
// line. Lines outside that format are reported and skipped, never stored.
// Lines that are stored but would be saved in another text are counted, and
// those that lose or change some of their text are warned about.
// Loading only the headers reads past the data lines without looking at them.

#include "database/loader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "diagnostics/input_messages.h"
#include "text/console_texts.h"

namespace {

// A header line cut into its table name and column names (views into the
// line), or the reason the line is no header.
struct Header {
  std::string table_name;
  std::vector<std::string_view> columns;
  std::string problem;         // empty for a header
  std::string_view ignored{};  // the text after the ')', which no table keeps
};

Header read_header(std::string_view line) {
  if (line.find("<-") != std::string_view::npos) return {{}, {}, message::rule_in_table_section()};
  const size_t open = line.find('(');
  if (open == std::string::npos) return {{}, {}, message::header_without_open_paren()};
  const size_t close = line.find(')', open);
  if (close == std::string::npos) return {{}, {}, message::header_without_close_paren()};
  Header header{std::string(line.substr(0, open)), {}, {}, line.substr(close + 1)};
  size_t pos = open + 1;
  for (;;) {
    const size_t comma = std::min(line.find(',', pos), close);
    header.columns.push_back(line.substr(pos, comma - pos));
    if (comma == close) return header;
    pos = comma + 1;
  }
}

// Sets the high bit of each byte of `word` that equals `byte`, and of no
// other: no carry crosses a byte, so there are no false marks.
uint64_t bytes_equal(uint64_t word, char byte) {
  constexpr uint64_t low_bits = 0x7f7f7f7f7f7f7f7f;
  const uint64_t diff = word ^ (0x0101010101010101 * static_cast<unsigned char>(byte));
  return ~(((diff & low_bits) + low_bits) | diff | low_bits);
}

// The offset of the first ',' or ')' among the 8 bytes at `bytes`, past
// the first `skip` of them, or 8.
size_t separator_in_word(const char* bytes, size_t skip) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  // The first byte in memory is the low one on a little-endian machine.
  constexpr bool little = std::endian::native == std::endian::little;
  const uint64_t kept = little ? ~uint64_t{0} << (8 * skip) : ~uint64_t{0} >> (8 * skip);
  const uint64_t marks = (bytes_equal(word, ',') | bytes_equal(word, ')')) & kept;
  if (marks == 0) return 8;
  return static_cast<size_t>(little ? std::countr_zero(marks) : std::countl_zero(marks)) / 8;
}

// The position of the first ',' or ')' in `line` from `pos` on, or the
// line's size. Eight bytes are tested at once, the last of them as the
// line's final eight: loading a table is mostly this scan.
size_t next_separator(std::string_view line, size_t pos) {
  const size_t size = line.size();
  for (; pos + 8 <= size; pos += 8) {
    const size_t offset = separator_in_word(line.data() + pos, 0);
    if (offset < 8) return pos + offset;
  }
  if (pos == size) return size;
  if (size >= 8) {
    const size_t last = size - 8;
    const size_t offset = separator_in_word(line.data() + last, pos - last);
    return offset < 8 ? last + offset : size;
  }
  while (pos < size && line[pos] != ',' && line[pos] != ')') ++pos;
  return pos;
}

// What a data line holds beyond the cells a table takes from it.
struct LineShape {
  size_t cells;        // every cell of the line, counted
  bool extras_empty;   // whether the cells past the table's width are all empty
  size_t close_paren;  // the first ')' between two cells the table keeps, or npos

  // Whether the row is saved as the line's very text: one cell per column,
  // every one of them ended by ','.
  bool saved_as_read(size_t width) const { return cells == width && close_paren == std::string_view::npos; }
};

// The shape of a line whose cells from `pos` on lie past the table's width:
// only counted, never cut, so that a line of a million commas costs no more
// than its bytes.
LineShape count_extras(std::string_view line, size_t pos, size_t width, size_t close_paren) {
  size_t separators = 0;
  for (size_t k = pos; k < line.size(); ++k) separators += line[k] == ',' || line[k] == ')';
  return {width + 1 + separators, separators == line.size() - pos, close_paren};
}

// The first `width` cells of a data line, cut at every "," and ")": views
// into the line. The cells past them are only counted.
LineShape cut_cells(std::string_view line, size_t width, std::vector<std::string_view>& cells) {
  cells.clear();
  size_t close_paren = std::string_view::npos;
  for (size_t start = 0;;) {
    const size_t end = next_separator(line, start);
    cells.push_back(line.substr(start, end - start));
    if (end == line.size()) return {cells.size(), true, close_paren};
    start = end + 1;
    if (cells.size() == width) return count_extras(line, start, width, close_paren);
    if (line[end] == ')' && close_paren == std::string_view::npos) close_paren = end;
  }
}

bool starts_with_empty_cell(std::string_view line) { return line[0] == ',' || line[0] == ')'; }

// Whether a data line reads like a table header, name(...), with a name that
// holds no separator: then the empty line before it was probably forgotten.
bool looks_like_header(std::string_view line) {
  const size_t open = line.find('(');
  if (open == 0 || open == std::string_view::npos || line.back() != ')') return false;
  return line.substr(0, open).find_first_of(",)") == std::string_view::npos;
}

// Why a data line with more cells than columns is skipped, with a hint at the
// likely cause.
std::string too_wide(std::string_view line, int64_t count, const std::string& table_name, int64_t width) {
  if (looks_like_header(line)) return message::data_line_too_wide_like_header(count, table_name, width);
  if (line.find('"') != std::string_view::npos) return message::data_line_too_wide_with_quote(count, table_name, width);
  return message::data_line_too_wide(count, table_name, width);
}

// Loads the tables of one pass over the table section into the database
// (with their rows, or their headers only), counting the lines it skips as
// errors and those that saving would write in another text.
struct TableLoader {
  LineReader& in;
  Diagnostics& diagnostics;
  Database& db;
  // Where the counts of skipped and changed lines go.
  InputFile& input;
  bool with_rows;

  void load_table(const std::string& header_line);
  void note_changed_line();
  void load_rows(Table& table, InputFile::TableLines& lines);
  void note_blank_cells(std::string_view line, const std::vector<std::string_view>& cells, const Table& table,
                        std::vector<bool>& told);
  bool data_line_cells(std::string_view line, size_t width, const std::string& table_name,
                       std::vector<std::string_view>& cells);
  int64_t skip_table();
  void skip_hidden_rows(const std::string& table_name);
  bool fit_data_line(std::string_view line, std::vector<std::string_view>& cells, LineShape shape, size_t width,
                     const std::string& table_name);
};

// Loads one table from its header line and the data lines after it.
void TableLoader::load_table(const std::string& header_line) {
  Header header = read_header(header_line);
  if (!header.problem.empty()) {
    diagnostics.error(in.line_number(), header.problem);
    input.skipped_lines += 1 + skip_table();
    return;
  }
  input.table_lines.push_back({in.line_number(), {}});
  auto table = std::make_unique<Table>(header.table_name);
  Matrix& grid = table->get_matrix();
  grid.set_size(1000, static_cast<int32_t>(header.columns.size()));
  grid.put_row(0, header.columns);
  diagnostics.begin_scope(message::in_table(header.table_name));
  if (!header.ignored.empty()) {
    const auto column = static_cast<int>(header_line.size() - header.ignored.size()) + 1;
    diagnostics.warning(in.line_number(), column, message::header_text_after_close_paren(std::string(header.ignored)));
    note_changed_line();
  }
  if (!with_rows) {
    skip_table();
  } else if (grid.get(0, 0).empty()) {
    skip_hidden_rows(table->get_name());
  } else {
    load_rows(*table, input.table_lines.back());
  }
  db.add_table(std::move(table));
  diagnostics.end_scope();
}

void TableLoader::note_changed_line() {
  if (input.changed_lines++ == 0) input.first_changed_line = in.line_number();
}

// Stores the data lines up to the next empty line as the table's rows. The
// line and its cells are views into the reader, kept only until the row is
// stored. A run of skipped lines is noted at the row after it, so that lines
// skipped after the last row cost nothing.
void TableLoader::load_rows(Table& table, InputFile::TableLines& lines) {
  Matrix& grid = table.get_matrix();
  const auto width = static_cast<size_t>(grid.get_y());
  int32_t row = 1;
  std::vector<std::string_view> cells;
  std::vector<bool> told_blank(width);
  int skipped = 0;
  for (std::string_view line = in.next_view(); !line.empty(); line = in.next_view()) {
    if (!data_line_cells(line, width, table.get_name(), cells)) {
      ++input.skipped_lines;
      ++skipped;
      continue;
    }
    note_blank_cells(line, cells, table, told_blank);
    grid.ensure_rows(row + 1);
    if (skipped != 0) lines.gaps.emplace_back(row, std::exchange(skipped, 0));
    grid.put_row(row++, cells);
    diagnostics.progress().advance();
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Warns of the first cell of each column that begins or ends with a blank:
// written "ann, bob", it joins no "bob", and nothing else would tell why.
void TableLoader::note_blank_cells(std::string_view line, const std::vector<std::string_view>& cells,
                                   const Table& table, std::vector<bool>& told) {
  for (size_t k = 0; k < cells.size(); ++k) {
    const std::string_view cell = cells[k];
    if (cell.empty() || told[k] || !(is_blank(cell.front()) || is_blank(cell.back()))) continue;
    told[k] = true;
    const bool at_start = is_blank(cell.front());
    const size_t offset = static_cast<size_t>(cell.data() - line.data()) + (at_start ? 0 : cell.size() - 1);
    diagnostics.warning(in.line_number(), static_cast<int>(offset) + 1,
                        message::cell_with_blank(std::string(cell),
                                                 std::string(table.get_matrix().get(0, static_cast<int32_t>(k)).view()),
                                                 table.get_name(), at_start));
  }
}

// The cells of a data line, fitted to the table's width; false (with the
// reason reported) when the line cannot be stored. Its faults are found
// before its cells are cut, and the cells past the width are only counted.
bool TableLoader::data_line_cells(std::string_view line, size_t width, const std::string& table_name,
                                  std::vector<std::string_view>& cells) {
  if (starts_with_empty_cell(line)) {
    diagnostics.error(in.line_number(), message::data_line_starts_empty());
    return false;
  }
  const LineShape shape = cut_cells(line, width, cells);
  // Most lines fit as they are; only the others need the checks that report
  // (a line that ends in ")" may be a header that lacks its empty line).
  return shape.saved_as_read(width) || fit_data_line(line, cells, shape, width, table_name);
}

// Reads past the lines up to the next empty one; returns how many there were.
int64_t TableLoader::skip_table() {
  int64_t lines = 0;
  while (!in.next_view().empty()) ++lines;
  return lines;
}

// A table whose first column has no name ends before its first row, so its
// data lines could never be seen: they are reported once and skipped.
void TableLoader::skip_hidden_rows(const std::string& table_name) {
  if (in.next_view().empty()) return;
  diagnostics.error(in.line_number(), message::first_column_unnamed(table_name));
  input.skipped_lines += 1 + skip_table();
}

// Pads or trims a data line's cells to the table's width; false (with the
// reason reported) when the line cannot be stored. A stored line is saved in
// another text: padded with empty cells, without its empty extra cells, or
// with ',' for ')'.
bool TableLoader::fit_data_line(std::string_view line, std::vector<std::string_view>& cells, LineShape shape,
                                size_t width, const std::string& table_name) {
  const auto count = static_cast<int64_t>(shape.cells);
  const auto columns = static_cast<int64_t>(width);
  if (count > columns && !shape.extras_empty) {
    diagnostics.error(in.line_number(), too_wide(line, count, table_name, columns));
    return false;
  }
  note_changed_line();
  if (looks_like_header(line)) {
    diagnostics.warning(in.line_number(), message::data_line_like_header(table_name));
    cells.resize(width);
    return true;
  }
  if (shape.close_paren != std::string_view::npos) {
    diagnostics.warning(in.line_number(), static_cast<int>(shape.close_paren) + 1, message::data_line_close_paren());
  }
  if (count > columns) {
    diagnostics.warning(in.line_number(), message::data_line_empty_extras_dropped(count, table_name, columns));
  }
  cells.resize(width);
  return true;
}

// The rule section is kept for the later passes, then the tables are loaded.
void load_tables(Database& db, InputFile& input, Diagnostics& diagnostics, bool with_rows) {
  input.keep_rule_section();
  LineReader& in = input.reader();
  TableLoader loader{in, diagnostics, db, input, with_rows};
  diagnostics.progress().phase({.name = "loading the tables", .unit = {"row", "rows"}});
  for (std::string line = in.next(); !in.at_end() || !line.empty(); line = in.next()) {
    if (line.empty()) continue;  // extra empty lines between tables
    loader.load_table(line);
  }
}

}  // namespace

void load_stored_tables(Database& db, InputFile& input, std::ostream& console, Diagnostics& diagnostics,
                        TableContents contents) {
  if (!input.open()) {
    input.report_unreadable(diagnostics, &console, console_text::kOpenFailedLoading);
    return;
  }
  LineReader& in = input.reader();
  input.identity = in.identity();
  const bool with_rows = contents == TableContents::rows;
  try {
    load_tables(db, input, diagnostics, with_rows);
    input.whole = with_rows && !in.read_failed();
  } catch (const std::bad_alloc&) {
    // The table being loaded is gone; the tables before it stay, and the
    // run goes on with them, but no output may be made from what is left.
    // Where the tables were read is kept for those tables alone (shrinking
    // allocates nothing).
    input.table_lines.resize(std::min(input.table_lines.size(), db.get_tables().size()));
    diagnostics.error(in.line_number(), message::out_of_memory_loading());
  }
  input.close(diagnostics);
}
