/*
 * Writes an SQL script that holds the stored tables, a catalog, the statements that evaluate the
 * rules, and the queries that print the output. write_sql_script reads the rule lines, describes
 * each stored table as a relation and lets SqlRun replay the rules, which appends the derived
 * tables to the same relations. Catalog and output queries are built from those relations, so they
 * must come after the replay. The stream receives nothing until every check has passed.
 */
#include "evaluation/sql_script.h"

#include <algorithm>

#include "evaluation/sql_run.h"
#include "table/row_range.h"
#include "text/line_reader.h"

namespace {

// Rows per INSERT, and bytes of text at which a batch ends sooner.
constexpr size_t kRowsPerInsert = 1000;
constexpr size_t kBytesPerInsert = 1 << 20;
// Cells joined into one line by one expression (SQLite nests expressions at
// most 1000 deep).
constexpr size_t kCellsPerPiece = 100;

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }
bool ends_in_cr(std::string_view text) { return !text.empty() && text.back() == '\r'; }

std::optional<std::vector<RuleLine>> read_rule_lines(const std::string& input, Diagnostics& diagnostics) {
  LineReader in;
  if (!in.open(input)) {
    diagnostics.file_error(input, "cannot open input file", in.error());
    return std::nullopt;
  }
  std::vector<RuleLine> rules;
  // An empty line ends the rules, and what follows it is not read. A failed read ends the loop in
  // the same way, so read_failed is asked afterwards to tell the two apart.
  for (std::string line = in.next(); !line.empty(); line = in.next()) {
    rules.push_back(read_rule_line(std::move(line), in.line_number()));
  }
  if (in.read_failed()) {
    diagnostics.file_error(input, "cannot read input file", in.error());
    return std::nullopt;
  }
  return rules;
}

std::vector<std::string> header_of(const Matrix& grid) {
  std::vector<std::string> columns;
  for (int32_t j = 0; j < grid.get_y(); ++j) columns.emplace_back(grid.get(0, j));
  return columns;
}

// What the script knows of a stored table. Where the rows sit in the engine
// already, any cell may be empty.
SqlRelation stored_relation(const Table& table, size_t position, bool rules_only) {
  const Matrix& grid = table.get_matrix();
  // Positions count from 1 and run on into the derived tables, which keeps the SQL names distinct:
  // after three stored tables, datalog_t1 to datalog_t3, the first derived one is built as
  // datalog_w4 and ends as datalog_t4.
  SqlRelation relation{table.get_name(), "datalog_t" + std::to_string(position), header_of(grid),
                       std::vector<bool>(static_cast<size_t>(grid.get_y()), rules_only), false};
  // With rules_only every flag is already true and the scan is skipped. Otherwise row 0, the
  // header, is left out, as only data cells count.
  for (int32_t i = 1; !rules_only && i < stored_rows_end(grid); ++i) {
    for (int32_t j = 0; j < grid.get_y(); ++j) {
      if (grid.get(i, j).empty()) relation.may_be_empty[static_cast<size_t>(j)] = true;
    }
  }
  return relation;
}

// Reports what no SQL script can carry; false when there is any.
bool check_tables(const Database& db, Diagnostics& diagnostics) {
  bool fits = true;
  for (const auto& table : db.get_tables()) {
    const Matrix& grid = table->get_matrix();
    if (grid.get_y() > kSqlMaxColumns) {
      diagnostics.input_error("table '" + table->get_name() + "' has " + count_of(grid.get_y(), "column") +
                              ", more than an SQL table of the script holds (" + std::to_string(kSqlMaxColumns) +
                              "); the script is not written");
      fits = false;
    }
    bool nul = holds_nul(table->get_name());
    // Starts at row 0 because the column names are written into the script too. The first NUL
    // stops the scan, which gives one error per table.
    for (int32_t i = 0; !nul && i < stored_rows_end(grid); ++i) {
      for (int32_t j = 0; j < grid.get_y(); ++j) nul = nul || holds_nul(grid.get(i, j));
    }
    if (nul) {
      diagnostics.input_error("table '" + table->get_name() +
                              "' holds a NUL byte, which no SQL text can hold; the script is not written");
      fits = false;
    }
  }
  return fits;
}

bool check_rules(const std::vector<RuleLine>& rules, Diagnostics& diagnostics) {
  bool fits = true;
  for (const RuleLine& rule : rules) {
    if (!rule.is_rule()) fits = false;  // reported by the graph builder
    if (holds_nul(rule.text)) {
      diagnostics.error(rule.line, "rule line holds a NUL byte, which no SQL text can hold; the script is not written");
      fits = false;
    }
  }
  return fits;
}

// Tells whether an output line could end in a carriage return, so that the queries carry the test
// for it only when needed. Derived cells come from stored cells or from values in the rules, so
// looking at these two is enough. Column names don't matter here: a header line ends in a
// parenthesis.
bool any_cell_ends_in_cr(const Database& db, const std::vector<RuleLine>& rules) {
  for (const RuleLine& rule : rules) {
    // A binding's value may end in one.
    if (rule.text.find('\r') != std::string::npos) return true;
  }
  for (const auto& table : db.get_tables()) {
    const Matrix& grid = table->get_matrix();
    for (int32_t i = 1; i < stored_rows_end(grid); ++i) {
      for (int32_t j = 0; j < grid.get_y(); ++j) {
        if (ends_in_cr(grid.get(i, j))) return true;
      }
    }
  }
  return false;
}

std::string create_stored(const SqlRelation& table) {
  std::string out = "CREATE TABLE " + table.sql_table + " (ord BIGINT";
  for (size_t k = 0; k < table.columns.size(); ++k) out += ", c" + std::to_string(k) + " TEXT";
  return out + ");\n";
}

std::string insert_head(const SqlRelation& table) {
  std::string out = "INSERT INTO " + table.sql_table + " (ord";
  for (size_t k = 0; k < table.columns.size(); ++k) out += ", c" + std::to_string(k);
  return out + ") VALUES\n";
}

void write_rows(const Table& table, const SqlRelation& relation, std::ostream& out) {
  const Matrix& grid = table.get_matrix();
  const std::string head = insert_head(relation);
  std::string batch;
  size_t rows = 0;
  // The row's index in the grid becomes its ord, so the first data row has ord 1 and the stored
  // order can be restored by sorting.
  for (int32_t i = 1; i < stored_rows_end(grid); ++i) {
    // The head is written only along with a first row, so a table without data rows gets no INSERT
    // at all.
    batch += rows == 0 ? head : ",\n";
    batch += "(" + std::to_string(i);
    for (int32_t j = 0; j < grid.get_y(); ++j) batch += ", " + sql_literal(grid.get(i, j));
    batch += ")";
    // The size is checked after the row is added: a batch may exceed kBytesPerInsert by part of
    // its last row, but no row is split. With short rows, 2500 of them make batches of 1000, 1000
    // and 500, the last one written after the loop.
    if (++rows == kRowsPerInsert || batch.size() >= kBytesPerInsert) {
      out << batch << ";\n";
      batch.clear();
      rows = 0;
    }
  }
  if (rows > 0) out << batch << ";\n";
}

// Needs the relations as the replay leaves them, with the derived tables present under their final
// SQL names. Table positions count from 1, column positions from 0 to match c0, c1 and so on.
std::string catalog(const SqlRelations& tables) {
  std::string out =
      "CREATE TABLE datalog_tables (table_position BIGINT, name TEXT, sql_table TEXT, kind TEXT);\n"
      "CREATE TABLE datalog_columns (table_position BIGINT, column_position BIGINT, name TEXT);\n";
  size_t position = 0;
  for (const auto& table : tables.all()) {
    const std::string p = std::to_string(++position);
    out += "INSERT INTO datalog_tables VALUES (" + p + ", " + sql_literal(table->name) + ", '" + table->sql_table +
           "', '" + (table->derived ? "derived" : "stored") + "');\n";
    for (size_t k = 0; k < table->columns.size(); ++k) {
      out += "INSERT INTO datalog_columns VALUES (" + p + ", " + std::to_string(k) + ", " +
             sql_literal(table->columns[k]) + ");\n";
    }
  }
  return out;
}

// The range is half open: 0, 3 and "c" give c0 || ',' || c1 || ',' || c2.
std::string concatenation(size_t first, size_t end, const std::string& prefix) {
  std::string out;
  for (size_t k = first; k < end; ++k) out += (k == first ? "" : " || ',' || ") + prefix + std::to_string(k);
  return out;
}

// The output lines of a table's rows: its cells joined by ",", in pieces of
// kCellsPerPiece, and a line ending in a carriage return gets a second one,
// as the program's output file writes it.
std::string rows_query(const SqlRelation& table, bool cr_twin) {
  const size_t width = table.columns.size();
  std::string from = table.sql_table;
  std::string line = concatenation(0, width, "c");
  // A width of 250 gives three pieces, p0 from c0 to c99, p1 from c100 to c199 and p2 from c200 to
  // c249, which the outer query joins with commas again. The subquery passes ord on, since the
  // filter and the sorting outside it need it.
  if (width > kCellsPerPiece) {
    std::string pieces = "SELECT ord";
    size_t count = 0;
    for (size_t first = 0; first < width; first += kCellsPerPiece, ++count) {
      pieces += ", " + concatenation(first, std::min(width, first + kCellsPerPiece), "c") + " AS p" +
                std::to_string(count);
    }
    from = "(" + pieces + " FROM " + table.sql_table + ") AS x";
    line = concatenation(0, count, "p");
  }
  if (cr_twin) {
    line = "CASE WHEN substr(" + line + ", length(" + line + "), 1) = '\r' THEN " + line + " || '\r' ELSE " + line +
           " END";
  }
  std::string where;
  // Rows from the first empty first cell on are not shown: if that is the row with ord 3, only 1
  // and 2 are printed. Without such a row MIN gives NULL and COALESCE puts the largest BIGINT in
  // its place, so the limit cuts nothing.
  if (table.may_be_empty[0]) {
    where = " WHERE ord < COALESCE((SELECT MIN(ord) FROM " + table.sql_table +
            " WHERE c0 = ''), 9223372036854775807)";
  }
  return "SELECT " + line + " FROM " + from + where + " ORDER BY ord;\n";
}

std::string output(const std::vector<RuleLine>& rules, const SqlRelations& tables, bool cr_twin) {
  std::string out;
  if (!rules.empty()) {
    std::string section;
    for (const RuleLine& rule : rules) {
      // The section is one literal, so the doubling of a final carriage return is done here for
      // each rule, not by the query as for table rows.
      section += (section.empty() ? "" : "\n") + rule.text + (ends_in_cr(rule.text) ? "\r" : "");
    }
    out += "SELECT " + sql_literal(section) + ";\n";
  }
  for (const auto& table : tables.all()) {
    // The leading line break puts an empty line before each table, which also separates the first
    // one from the rules.
    std::string header = "\n" + table->name + "(";
    for (size_t k = 0; k < table->columns.size(); ++k) header += (k ? "," : "") + table->columns[k];
    out += "SELECT " + sql_literal(header + ")") + ";\n";
    // A table whose first column has no name shows no row.
    if (!table->columns[0].empty()) out += rows_query(*table, cr_twin);
  }
  return out;
}

}  // namespace

bool write_sql_script(Database& db, const std::string& input, const SqlScriptOptions& options, std::ostream& out) {
  Diagnostics& diagnostics = db.get_diagnostics();
  const std::optional<std::vector<RuleLine>> rules = read_rule_lines(input, diagnostics);
  if (!rules) return false;
  SqlRelations tables;
  for (const auto& table : db.get_tables()) {
    tables.add(stored_relation(*table, tables.all().size() + 1, options.rules_only));
  }
  bool fits = check_rules(*rules, diagnostics);
  SqlRun run(options.dialect, diagnostics, tables);
  // replay stands left of && so that it runs, and reports its own errors, even when check_rules
  // has failed. The same holds for check_tables below.
  fits = run.replay(*rules) && fits;
  fits = check_tables(db, diagnostics) && fits;
  if (!fits) return false;
  // With rules_only the rows are not taken from the database at hand, so the test for a carriage
  // return is put into the queries in any case.
  const bool cr_twin = options.rules_only || any_cell_ends_in_cr(db, *rules);
  out << sql_preamble(options.dialect);
  if (!options.rules_only) {
    out << "-- The stored tables and their rows.\n";
    size_t position = 0;
    for (const auto& table : db.get_tables()) {
      // The stored tables were added first and in this same order, so counting along finds each
      // one's relation, even where two tables share a name.
      const SqlRelation& relation = *tables.all()[position++];
      out << create_stored(relation);
      write_rows(*table, relation, out);
    }
  }
  out << "-- The rules.\n" << catalog(tables) << run.statements();
  out << "-- The output file.\n" << output(*rules, tables, cr_twin) << sql_postamble(options.dialect);
  out.flush();
  return true;
}
