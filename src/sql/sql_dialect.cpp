#include "sql/sql_dialect.h"

#include <algorithm>
#include <limits>

#include "text/script_bytes.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

std::string doubled(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char byte : text) {
    out += byte;
    if (byte == c) out += byte;
  }
  return out;
}

// The text of the integer at the start of `s` (a text with no leading white
// space): an optional sign and the digits after it, with at most 11 digits
// past the leading zeros, so that every value beyond the 32-bit range stays
// beyond it and fits a BIGINT.
std::string portable_integer(const std::string& s) {
  const std::string rest = "substr(" + s + ", 1 + CAST(substr(" + s + ", 1, 1) IN ('+', '-') AS INTEGER))";
  const std::string digits =
      "substr(" + rest + ", 1, length(" + rest + ") - length(ltrim(" + rest + ", '0123456789')))";
  const std::string magnitude = "CAST('0' || substr(ltrim(" + digits + ", '0'), 1, 11) AS BIGINT)";
  return "((1 - 2 * CAST(substr(" + s + ", 1, 1) = '-' AS INTEGER)) * " + magnitude + ")";
}

// The characters that atoi skips: blank, tab, line feed, vertical tab, form
// feed, carriage return. Where chr() exists they are written without control
// characters in the script.
std::string white_space(SqlDialect dialect) {
  if (dialect == SqlDialect::postgresql || dialect == SqlDialect::duckdb) {
    return "' ' || chr(9) || chr(10) || chr(11) || chr(12) || chr(13)";
  }
  return sql_literal(dialect, " \t\n\v\f\r");
}

std::string integer_of(SqlDialect dialect, const std::string& expression) {
  // SQLite's cast reads exactly what atoi reads, saturating at 64 bits.
  if (dialect == SqlDialect::sqlite) return "CAST(" + expression + " AS INTEGER)";
  return portable_integer("ltrim(" + expression + ", " + white_space(dialect) + ")");
}

const char* symbol(Operator op) {
  switch (op) {
    case Operator::less:
      return "<";
    case Operator::less_equal:
      return "<=";
    case Operator::bigger:
      return ">";
    default:
      return ">=";
  }
}

// Whether the saturated reading stands in the relation to `number` whatever
// the cell holds: at the ends of the range saturation decides alone.
std::optional<bool> settled(Operator op, int32_t number) {
  if (op == Operator::bigger && number == kMax) return false;
  if (op == Operator::less && number == kMin) return false;
  if (op == Operator::bigger_equal && number == kMin) return true;
  if (op == Operator::less_equal && number == kMax) return true;
  return std::nullopt;
}

// A PostgreSQL row's header (23 bytes, aligned to 8) and its ord.
constexpr int64_t kPostgresqlRowBase = 32;
// A text longer than this is moved out of line when the row is too large.
constexpr size_t kPostgresqlInlineText = 23;
constexpr int64_t kPostgresqlOutOfLine = 18;

int64_t postgresql_cell_bytes(size_t length) {
  return length > kPostgresqlInlineText ? kPostgresqlOutOfLine : static_cast<int64_t>(length) + 1;
}

// A row takes a multiple of 8 bytes.
int64_t aligned_row(int64_t bytes) { return (bytes + 7) / 8 * 8; }

// Two hexadecimal digits of `byte`, after `prefix`.
void append_hex(std::string& out, const char* prefix, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += prefix;
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

// The body of a literal in which a backslash starts an escape: every byte
// but printable ASCII, the backslash itself and '$', as \xHH; quotes
// doubled.
std::string backslash_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '$' || byte < 0x20 || byte > 0x7E) {
      append_hex(out, "\\x", byte);
    } else {
      out += c;
      if (c == '\'') out += c;
    }
  }
  return out;
}

// The literal of a text that is no script text, as what comes before its
// body, the body of a part of the text, and what comes after: SQLite's
// CAST(X'..' AS TEXT) takes a blob's bytes as the text's, unchecked; in a
// PostgreSQL database of the encoding SQL_ASCII the escaped bytes stand as
// they are; DuckDB makes a text of a blob's bytes only where they are valid
// UTF-8.
struct EscapedQuotes {
  const char* open;
  const char* close;
};

EscapedQuotes escaped_quotes(SqlDialect dialect) {
  switch (dialect) {
    case SqlDialect::sqlite:
      return {"CAST(X'", "' AS TEXT)"};
    case SqlDialect::postgresql:
      return {"E'", "'"};
    default:
      return {"decode('", "'::BLOB)"};
  }
}

std::string escaped_body(SqlDialect dialect, std::string_view text) {
  if (dialect != SqlDialect::sqlite) return backslash_escaped(text);
  std::string out;
  for (char c : text) append_hex(out, "", static_cast<unsigned char>(c));
  return out;
}

// The body of a quoted literal: quotes and backslashes doubled. '\\' holds
// two characters where backslashes are ordinary and one where they escape;
// either way its first character is one backslash, which replace() folds a
// doubled one back to.
std::string quoted_body(std::string_view text) { return doubled(doubled(text, '\''), '\\'); }
constexpr char kFoldOpen[] = "replace(";
constexpr char kFoldClose[] = ", '\\\\', substr('\\\\', 1, 1))";

// Whether the dialect writes `text` in its escape form: a text beyond the
// script bytes, and in PostgreSQL one with a '$', which would end the
// dollar quotes of a PL/pgSQL block around it.
bool written_escaped(SqlDialect dialect, bool script_text, bool holds_dollar) {
  if (dialect == SqlDialect::portable) return false;
  return !script_text || (dialect == SqlDialect::postgresql && holds_dollar);
}

}  // namespace

std::optional<SqlDialect> sql_dialect_named(std::string_view name) {
  if (name == "portable") return SqlDialect::portable;
  if (name == "sqlite") return SqlDialect::sqlite;
  if (name == "postgresql") return SqlDialect::postgresql;
  if (name == "duckdb") return SqlDialect::duckdb;
  return std::nullopt;
}

std::string sql_literal(SqlDialect dialect, std::string_view text) {
  if (written_escaped(dialect, is_script_text(text), text.find('$') != std::string_view::npos))
    return escaped_quotes(dialect).open + escaped_body(dialect, text) + escaped_quotes(dialect).close;
  std::string quoted(1, '\'');
  quoted += quoted_body(text);
  quoted += '\'';
  if (text.find('\\') == std::string_view::npos) return quoted;
  return kFoldOpen + quoted + kFoldClose;
}

void write_sql_literal(SqlDialect dialect, const TextPieces& text, std::ostream& out) {
  bool script = true;
  bool dollar = false;
  bool backslash = false;
  text([&](std::string_view piece) {
    script = script && is_script_text(piece);
    dollar = dollar || piece.find('$') != std::string_view::npos;
    backslash = backslash || piece.find('\\') != std::string_view::npos;
  });
  if (written_escaped(dialect, script, dollar)) {
    out << escaped_quotes(dialect).open;
    text([&](std::string_view piece) { out << escaped_body(dialect, piece); });
    out << escaped_quotes(dialect).close;
    return;
  }
  out << (backslash ? kFoldOpen : "") << '\'';
  text([&out](std::string_view piece) { out << quoted_body(piece); });
  out << '\'' << (backslash ? kFoldClose : "");
}

bool sql_dialect_can_write(SqlDialect dialect, std::string_view text) {
  if (dialect == SqlDialect::portable) return is_script_text(text);
  return dialect != SqlDialect::duckdb || is_utf8(text);
}

std::string sql_option_of(SqlDialect dialect) {
  switch (dialect) {
    case SqlDialect::sqlite:
      return "--sql=sqlite";
    case SqlDialect::postgresql:
      return "--sql=postgresql";
    case SqlDialect::duckdb:
      return "--sql=duckdb";
    default:
      return "--sql";
  }
}

std::string sql_preamble(SqlDialect dialect) {
  std::string settings;
  if (dialect == SqlDialect::postgresql) {
    // Literals read as written, bytes pass unconverted, and no notice
    // reaches the output.
    settings =
        "SET standard_conforming_strings = on;\nSET client_encoding = 'SQL_ASCII';\n"
        "SET client_min_messages = warning;\n";
    // Compiling a statement's expressions takes longer than running it on
    // tables of any size this script makes.
    settings += "SET jit = off;\n";
  }
  return settings + "BEGIN;\n";
}

std::string sql_integer_comparison(SqlDialect dialect, const std::string& expression, Operator op, int32_t number) {
  return sql_reading_comparison(integer_of(dialect, expression), op, number);
}

std::string sql_integer_reading(SqlDialect dialect, const std::string& expression) {
  return integer_of(dialect, expression);
}

std::string sql_reading_comparison(const std::string& reading, Operator op, int32_t number) {
  // Below the ends of the range, comparing the unsaturated reading gives
  // what comparing the saturated one gives.
  if (const std::optional<bool> always = settled(op, number)) return *always ? "1 = 1" : "1 = 0";
  return reading + " " + symbol(op) + " " + std::to_string(number);
}

std::string sql_byte_order(SqlDialect dialect) {
  // SQLite compares texts by their bytes unless told otherwise; PostgreSQL
  // and DuckDB do so under the collation "C".
  return dialect == SqlDialect::postgresql || dialect == SqlDialect::duckdb ? " COLLATE \"C\"" : "";
}

int64_t postgresql_row_bytes(const std::vector<size_t>& cell_lengths) {
  int64_t bytes = kPostgresqlRowBase;
  for (size_t length : cell_lengths) bytes += postgresql_cell_bytes(length);
  return aligned_row(bytes);
}

int64_t postgresql_row_bytes(size_t width, size_t longest) {
  // The widest cell inline is the one of kPostgresqlInlineText bytes.
  const int64_t cell = postgresql_cell_bytes(std::min(longest, kPostgresqlInlineText));
  return aligned_row(kPostgresqlRowBase + static_cast<int64_t>(width) * cell);
}

namespace {

// The digits of an integer text after its sign, and whether it is one.
std::string unsigned_part(const std::string& cell) {
  return "CASE WHEN substr(" + cell + ", 1, 1) IN ('+', '-') THEN substr(" + cell + ", 2) ELSE " + cell + " END";
}

std::string is_integer(const std::string& cell) {
  const std::string digits = unsigned_part(cell);
  return "(length(" + digits + ") > 0 AND ltrim(" + digits + ", '0123456789') = '')";
}

// -1, 0 or 1 as two integer texts compare: by sign, then by the length of
// the digits without leading zeros, then by the digits.
std::string integer_order(const std::string& left, const std::string& right, const std::string& bytes) {
  const std::string a = "ltrim(" + unsigned_part(left) + ", '0')";
  const std::string b = "ltrim(" + unsigned_part(right) + ", '0')";
  const std::string a_negative = "(substr(" + left + ", 1, 1) = '-' AND " + a + " <> '')";
  const std::string b_negative = "(substr(" + right + ", 1, 1) = '-' AND " + b + " <> '')";
  const std::string magnitude = "(CASE WHEN length(" + a + ") < length(" + b + ") THEN -1 WHEN length(" + a +
                                ") > length(" + b + ") THEN 1 WHEN " + a + bytes + " < " + b + " THEN -1 WHEN " + a +
                                " = " + b + " THEN 0 ELSE 1 END)";
  return "(CASE WHEN " + a_negative + " AND NOT " + b_negative + " THEN -1 WHEN " + b_negative + " AND NOT " +
         a_negative + " THEN 1 WHEN " + a_negative + " THEN -" + magnitude + " ELSE " + magnitude + " END)";
}

}  // namespace

std::string sql_cells_compare(SqlDialect dialect, const std::string& left, Operator op, const std::string& right) {
  if (op == Operator::equal) return left + " = " + right;
  if (op == Operator::not_equal) return left + " <> " + right;
  const std::string bytes = sql_byte_order(dialect);
  const std::string order = "(CASE WHEN " + is_integer(left) + " AND " + is_integer(right) + " THEN " +
                            integer_order(left, right, bytes) + " WHEN " + left + bytes + " < " + right +
                            " THEN -1 WHEN " + left + " = " + right + " THEN 0 ELSE 1 END)";
  return order + " " + symbol(op) + " 0";
}
