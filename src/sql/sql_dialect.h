// How the SQL script writes the few things that SQL engines read differently:
// text literals, the integer a comparison reads from a cell, the byte order of
// derived tables, and the settings a session needs first. Everything else in
// the script is the same for every engine. A literal is safe for any NUL-free
// byte string, whether or not the engine treats a backslash as an escape, and
// the script holds script bytes only (text/script_bytes.h): other bytes are
// written in the dialect's escape form, and the portable script, which has
// none, is never asked to write them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_line.h"

enum class SqlDialect { portable, sqlite, postgresql, duckdb };

// The dialect of this name ("portable", "sqlite", "postgresql", "duckdb"),
// or nothing.
std::optional<SqlDialect> sql_dialect_named(std::string_view name);

// `text` as an SQL text literal. Backslashes are doubled and folded back by
// replace(), so that the literal reads the same with and without backslash
// escapes and no quote can be escaped away. A text with bytes that are no
// script bytes is written as SQLite's CAST(X'..' AS TEXT), PostgreSQL's
// E'..\x..' or DuckDB's decode('..\x..'::BLOB); so is a PostgreSQL text
// with a '$', which is written \x24, so that no text can end the dollar
// quotes of a PL/pgSQL block.
std::string sql_literal(SqlDialect dialect, std::string_view text);
// The parts of one text, each given in turn to `take`, every time it is read.
using TextPieces = std::function<void(const std::function<void(std::string_view)>& take)>;
// Writes the literal that sql_literal makes of the text of `text`'s parts
// joined, part by part: a long text is never held in its written form.
void write_sql_literal(SqlDialect dialect, const TextPieces& text, std::ostream& out);

// Whether the dialect's script can hold `text`: every dialect but the
// portable one escapes any NUL-free bytes, and DuckDB holds UTF-8 only.
bool sql_dialect_can_write(SqlDialect dialect, std::string_view text);

// The name of the option that asks for the dialect ("--sql=sqlite").
std::string sql_option_of(SqlDialect dialect);

// The statements that start the script: session settings and the transaction
// that builds the tables; COMMIT ends it.
std::string sql_preamble(SqlDialect dialect);

// The condition that the integer C's atoi reads from the text `expression`
// (leading white space, a sign, then digits; no digits read as 0; a value
// beyond the signed 32-bit range stops at its nearest end) stands in the
// relation `op` (less, less_equal, bigger or bigger_equal) to `number`.
std::string sql_integer_comparison(SqlDialect dialect, const std::string& expression, Operator op, int32_t number);
// The integer that C's atoi reads from the text `expression`, before it
// stops at an end of the signed 32-bit range: what a comparison reads.
std::string sql_integer_reading(SqlDialect dialect, const std::string& expression);
// The condition that `reading`, an integer read by sql_integer_reading,
// stands in the relation `op` to `number` as sql_integer_comparison's does.
std::string sql_reading_comparison(const std::string& reading, Operator op, int32_t number);

// PostgreSQL keeps a row in one page: at most kPostgresqlRowBytes bytes, of
// which 32 go to the row's header and its ord, and each cell takes its
// length and a byte, or once it is longer than 23 bytes, a pointer of 18
// bytes to the text it moves out of line (or a compressed form at most as
// long). So 338 columns always fit, 1599 only of cells of up to 4 bytes.
constexpr int64_t kPostgresqlRowBytes = 8160;
// The most bytes a row with cells of these lengths takes in PostgreSQL.
int64_t postgresql_row_bytes(const std::vector<size_t>& cell_lengths);
// The most bytes a row of `width` cells, none longer than `longest`, takes.
int64_t postgresql_row_bytes(size_t width, size_t longest);

// The condition that two cells stand in the relation `op` as a comparison
// of two terms has them: "=" and "!=" compare the texts exactly; the order
// operators compare integers of any length when both cells are integers (an
// optional sign and digits, nothing else), and else the texts by their bytes.
std::string sql_cells_compare(SqlDialect dialect, const std::string& left, Operator op, const std::string& right);

// The clause after a text in ORDER BY that orders by unsigned bytes.
std::string sql_byte_order(SqlDialect dialect);
