#include "sql/sql_script.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "diagnostics/sql_messages.h"
#include "rules/rule_line.h"
#include "sql/sql_rows.h"
#include "sql/sql_run.h"

namespace {

// Cells joined into one line by one expression (SQLite nests expressions at
// most 1000 deep).
constexpr size_t kCellsPerPiece = 100;

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }
bool ends_in_cr(std::string_view text) { return !text.empty() && text.back() == '\r'; }

std::vector<std::string> header_of(const Matrix& grid) {
  std::vector<std::string> columns;
  for (int32_t j = 0; j < grid.get_y(); ++j) columns.emplace_back(grid.get(0, j));
  return columns;
}

// What the script knows of a stored table. Where the rows sit in the engine
// already, any cell may be empty.
SqlRelation stored_relation(const Table& table, size_t position, bool rules_only) {
  const Matrix& grid = table.get_matrix();
  SqlRelation relation{"datalog_t" + std::to_string(position),
                       std::vector<bool>(static_cast<size_t>(grid.get_y()), rules_only), false};
  for (int32_t i = 1; !rules_only && i < grid.stored_end(); ++i) {
    for (int32_t j = 0; j < grid.get_y(); ++j) {
      if (grid.get(i, j).empty()) relation.may_be_empty[static_cast<size_t>(j)] = true;
    }
  }
  return relation;
}

// Reports what no SQL script can carry; false when there is any.
// The most bytes a stored row takes in PostgreSQL.
int64_t widest_postgresql_row(const Matrix& grid) {
  int64_t widest = 0;
  std::vector<size_t> lengths(static_cast<size_t>(grid.get_y()));
  for (int32_t i = 1; i < grid.stored_end(); ++i) {
    for (int32_t j = 0; j < grid.get_y(); ++j) lengths[static_cast<size_t>(j)] = grid.get(i, j).size();
    widest = std::max(widest, postgresql_row_bytes(lengths));
  }
  return widest;
}

bool check_tables(const Database& db, const SqlScriptOptions& options, Diagnostics& diagnostics) {
  bool fits = true;
  for (const auto& table : db.get_tables()) {
    const Matrix& grid = table->get_matrix();
    if (grid.get_y() > kSqlMaxColumns) {
      diagnostics.input_error(message::sql_table_too_wide(table->get_name(), grid.get_y(), kSqlMaxColumns));
      fits = false;
    } else if (options.dialect == SqlDialect::postgresql && !options.rules_only) {
      const int64_t bytes = widest_postgresql_row(grid);
      if (bytes > kPostgresqlRowBytes) {
        diagnostics.input_error(message::sql_row_too_big(table->get_name(), bytes, kPostgresqlRowBytes));
        fits = false;
      }
    }
    bool nul = holds_nul(table->get_name());
    for (int32_t i = 0; !nul && i < grid.stored_end(); ++i) {
      for (int32_t j = 0; j < grid.get_y(); ++j) nul = nul || holds_nul(grid.get(i, j));
    }
    if (nul) {
      diagnostics.input_error(message::sql_table_with_nul(table->get_name()));
      fits = false;
    }
  }
  return fits;
}

bool check_rules(const RuleLines& rules, Diagnostics& diagnostics) {
  bool fits = true;
  for (const RuleLine& rule : rules) {
    if (!rule.problem().empty()) fits = false;  // reported by the graph pass
    if (holds_nul(rule.text())) {
      diagnostics.error(rule.line, message::sql_rule_with_nul());
      fits = false;
    }
  }
  return fits;
}

// A text that a dialect's script cannot hold, and the line it comes from.
struct Unwritable {
  int line = 0;
  std::string text;
};

std::optional<Unwritable> first_in_rules(const RuleLines& rules, SqlDialect dialect) {
  for (const RuleLine& rule : rules) {
    if (!sql_dialect_can_write(dialect, rule.text())) return Unwritable{rule.line, std::string(rule.text())};
  }
  return std::nullopt;
}

std::optional<Unwritable> first_in_headers(const Database& db, const InputFile& input, SqlDialect dialect) {
  const std::vector<InputFile::TableLines>& lines = input.table_lines;
  for (size_t k = 0; k < lines.size(); ++k) {
    const Table& table = *db.get_tables()[k];
    if (!sql_dialect_can_write(dialect, table.get_name())) return Unwritable{lines[k].header, table.get_name()};
    for (const std::string& column : header_of(table.get_matrix())) {
      if (!sql_dialect_can_write(dialect, column)) return Unwritable{lines[k].header, column};
    }
  }
  return std::nullopt;
}

// The tables hold their rows in the order of the file, so the first such
// cell of the first such table is the first in the file.
std::optional<Unwritable> first_in_cells(const Database& db, const InputFile& input, SqlDialect dialect) {
  for (size_t k = 0; k < input.table_lines.size(); ++k) {
    const Matrix& grid = db.get_tables()[k]->get_matrix();
    for (int32_t i = 1; i < grid.stored_end(); ++i) {
      for (int32_t j = 0; j < grid.get_y(); ++j) {
        if (!sql_dialect_can_write(dialect, grid.get(i, j)))
          return Unwritable{input.row_line(k, i), std::string(grid.get(i, j))};
      }
    }
  }
  return std::nullopt;
}

// The first text, in the order of the input file, that the dialect's script
// cannot hold: rule lines (comments too) come first, then the tables.
std::optional<Unwritable> first_unwritable(const Database& db, const InputFile& input, const RuleLines& rules,
                                           const SqlScriptOptions& options) {
  if (options.dialect == SqlDialect::sqlite || options.dialect == SqlDialect::postgresql) return std::nullopt;
  if (auto found = first_in_rules(rules, options.dialect)) return found;
  std::optional<Unwritable> found = first_in_headers(db, input, options.dialect);
  if (options.rules_only) return found;
  std::optional<Unwritable> cell = first_in_cells(db, input, options.dialect);
  if (cell && (!found || cell->line < found->line)) return cell;
  return found;
}

// Reports the first text that the dialect's script cannot hold, with the
// dialects that can; false when there is one.
bool check_bytes(const Database& db, const InputFile& input, const RuleLines& rules, const SqlScriptOptions& options,
                 Diagnostics& diagnostics) {
  const std::optional<Unwritable> found = first_unwritable(db, input, rules, options);
  if (!found) return true;
  std::vector<std::string> carriers;
  for (SqlDialect other : {SqlDialect::sqlite, SqlDialect::postgresql, SqlDialect::duckdb}) {
    if (other != options.dialect && sql_dialect_can_write(other, found->text)) carriers.push_back(sql_option_of(other));
  }
  diagnostics.error(found->line, options.dialect == SqlDialect::duckdb
                                     ? message::sql_text_not_utf8(found->text, carriers)
                                     : message::sql_text_beyond_ascii(found->text, carriers));
  return false;
}

// The longest text that a derived cell can hold: a stored cell, a binding's
// value (no longer than its item) or a term of a head. The stored cells of a
// rules-only script may be any. Only PostgreSQL's row limit asks, so the
// other dialects do not scan the cells for it.
size_t longest_text(const Database& db, const RuleLines& rules, const SqlScriptOptions& options) {
  if (options.dialect != SqlDialect::postgresql) return 0;
  if (options.rules_only) return std::numeric_limits<size_t>::max();
  size_t longest = 0;
  for (const RuleLine& rule : rules) {
    for (const std::string_view item : rule.items()) {
      if (!is_table_atom(item)) longest = std::max(longest, item.size());
    }
    for (const std::string& term : atom_terms(rule.head())) longest = std::max(longest, term.size());
  }
  for (const auto& table : db.get_tables()) {
    const Matrix& grid = table->get_matrix();
    for (int32_t i = 1; i < grid.stored_end(); ++i) {
      for (int32_t j = 0; j < grid.get_y(); ++j) longest = std::max(longest, grid.get(i, j).size());
    }
  }
  return longest;
}

bool any_cell_ends_in_cr(const Database& db, const RuleLines& rules) {
  for (const RuleLine& rule : rules) {
    // A binding's value may end in one.
    if (rule.text().find('\r') != std::string::npos) return true;
  }
  for (const auto& table : db.get_tables()) {
    const Matrix& grid = table->get_matrix();
    for (int32_t i = 1; i < grid.stored_end(); ++i) {
      for (int32_t j = 0; j < grid.get_y(); ++j) {
        if (ends_in_cr(grid.get(i, j))) return true;
      }
    }
  }
  return false;
}

std::string create_stored(const SqlRelation& table) {
  std::string out = replace_table(table.sql_table) + "CREATE TABLE " + table.sql_table + " (ord BIGINT";
  for (size_t k = 0; k < table.may_be_empty.size(); ++k) out += ", c" + std::to_string(k) + " TEXT";
  return out + ");\n";
}

// Written as it is made: a program of many rules derives many tables.
void write_catalog(const Database& db, const SqlRelations& tables, SqlDialect dialect, std::ostream& out) {
  out << replace_table("datalog_tables") << replace_table("datalog_columns")
      << "CREATE TABLE datalog_tables (table_position BIGINT, name TEXT, sql_table TEXT, kind TEXT);\n"
         "CREATE TABLE datalog_columns (table_position BIGINT, column_position BIGINT, name TEXT);\n";
  size_t position = 0;
  for (const auto& table : db.get_tables()) {
    const SqlRelation& relation = tables.of(table.get());
    const std::string p = std::to_string(++position);
    out << "INSERT INTO datalog_tables VALUES (" << p << ", " << sql_literal(dialect, table->get_name()) << ", '"
        << relation.sql_table << "', '" << (relation.derived ? "derived" : "stored") << "');\n";
    const Matrix& grid = table->get_matrix();
    for (int32_t k = 0; k < grid.get_y(); ++k) {
      out << "INSERT INTO datalog_columns VALUES (" << p << ", " << k << ", " << sql_literal(dialect, grid.get(0, k))
          << ");\n";
    }
  }
}

std::string concatenation(size_t first, size_t end, const std::string& prefix) {
  std::string out;
  for (size_t k = first; k < end; ++k) out += (k == first ? "" : " || ',' || ") + prefix + std::to_string(k);
  return out;
}

// The output lines of a table's rows: its cells joined by ",", in pieces of
// kCellsPerPiece, and a line ending in a carriage return gets a second one,
// as the program's output file writes it.
std::string rows_query(const SqlRelation& table, bool cr_twin) {
  const size_t width = table.may_be_empty.size();
  std::string from = table.sql_table;
  std::string line = concatenation(0, width, "c");
  if (width > kCellsPerPiece) {
    std::string pieces = "SELECT ord";
    size_t count = 0;
    for (size_t first = 0; first < width; first += kCellsPerPiece, ++count) {
      pieces +=
          ", " + concatenation(first, std::min(width, first + kCellsPerPiece), "c") + " AS p" + std::to_string(count);
    }
    from = "(" + pieces + " FROM " + table.sql_table + ") AS x";
    line = concatenation(0, count, "p");
  }
  if (cr_twin) {
    line = "CASE WHEN substr(" + line + ", length(" + line + "), 1) = '\r' THEN " + line + " || '\r' ELSE " + line +
           " END";
  }
  return "SELECT " + line + " FROM " + from + where_before_first_empty("ord", table) + " ORDER BY ord;\n";
}

// Written as it is made, table by table.
void write_output(const Database& db, const RuleLines& rules, const SqlRelations& tables, bool cr_twin,
                  SqlDialect dialect, std::ostream& out) {
  if (!rules.empty()) {
    // The rule section as the output file holds it, read in place.
    const TextPieces section = [&rules](const std::function<void(std::string_view)>& take) {
      for (size_t k = 0; k < rules.size(); ++k) {
        if (k > 0) take("\n");
        take(rules[k].text());
        if (ends_in_cr(rules[k].text())) take("\r");
      }
    };
    out << "SELECT ";
    write_sql_literal(dialect, section, out);
    out << ";\n";
  }
  for (const auto& table : db.get_tables()) {
    const Matrix& grid = table->get_matrix();
    std::string header(1, '\n');
    header += table->get_name();
    header += '(';
    for (int32_t k = 0; k < grid.get_y(); ++k) (header += (k ? "," : "")) += grid.get(0, k);
    out << "SELECT " << sql_literal(dialect, header + ")") << ";\n";
    // A table whose first column has no name shows no row.
    if (!grid.get(0, 0).empty()) out << rows_query(tables.of(table.get()), cr_twin);
  }
}

// The stored tables by their headers alone, which is all a replay reads, in
// the same order, each with the SQL side of the table it copies.
struct HeaderCopy {
  Database db;
  SqlRelations tables;
};

std::unique_ptr<HeaderCopy> header_copy(const Database& db, const SqlRelations& tables) {
  auto copy = std::make_unique<HeaderCopy>(HeaderCopy{Database(db.get_name()), {}});
  for (const auto& table : db.get_tables()) {
    copy->db.add_table(std::make_unique<Table>(Table::with_header(table->get_name(), header_of(table->get_matrix()))));
    copy->tables.add(copy->db.get_tables().back().get(), tables.of(table.get()));
  }
  return copy;
}

}  // namespace

// The rules are replayed twice: once to report what the run reports and to
// learn whether the script can be written, on a copy of the tables' headers
// when it may be, and once more, quietly, writing their statements as they
// come, so that the script is never held whole and nothing is written of a
// script that cannot be.
bool write_sql_script(Database& db, const InputFile& input, const Program& program, Diagnostics& diagnostics,
                      const SqlScriptOptions& options, std::ostream& out) {
  if (!program.read) return false;
  const RuleLines& rules = program.rules;
  SqlRelations tables;
  const size_t stored = db.get_tables().size();
  for (size_t k = 0; k < stored; ++k) {
    const Table& table = *db.get_tables()[k];
    tables.add(&table, stored_relation(table, k + 1, options.rules_only));
  }
  bool fits = check_rules(rules, diagnostics);
  fits = check_tables(db, options, diagnostics) && fits;
  fits = fits && check_bytes(db, input, rules, options, diagnostics);
  const SqlRun::Cells cells{options.rules_only, longest_text(db, rules, options)};
  std::unique_ptr<HeaderCopy> checked = fits ? header_copy(db, tables) : nullptr;
  SqlRun check(checked ? checked->db : db, diagnostics, options.dialect, checked ? checked->tables : tables, cells,
               nullptr);
  fits = check.replay(program) && fits;
  if (!fits) return false;
  const bool cr_twin = options.rules_only || any_cell_ends_in_cr(db, rules);
  out << sql_preamble(options.dialect);
  if (!options.rules_only) {
    out << "-- The stored tables and their rows.\n";
    for (size_t k = 0; k < stored; ++k) {
      const Table& table = *db.get_tables()[k];
      out << create_stored(tables.of(&table));
      write_sql_rows(options.dialect, table, tables.of(&table).sql_table, out);
    }
  }
  out << "-- The rules.\n";
  write_catalog(checked->db, checked->tables, options.dialect, out);
  checked.reset();
  std::ostream nowhere(nullptr);
  Diagnostics told_before(nowhere, nowhere);
  SqlRun(db, told_before, options.dialect, tables, cells, &out).replay(program);
  // The queries that print the output run each on its own: one transaction
  // that read every table would hold a lock on each.
  out << "COMMIT;\n-- The output file.\n";
  write_output(db, rules, tables, cr_twin, options.dialect, out);
  out << "-- The end.\n";
  return true;
}
