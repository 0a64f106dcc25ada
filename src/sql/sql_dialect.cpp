#include "sql/sql_dialect.h"

#include <limits>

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
  const std::string digits = "substr(" + rest + ", 1, length(" + rest + ") - length(ltrim(" + rest +
                             ", '0123456789')))";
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
  return sql_literal(" \t\n\v\f\r");
}

std::string integer_of(SqlDialect dialect, const std::string& expression) {
  // SQLite's cast reads exactly what atoi reads, saturating at 64 bits.
  if (dialect == SqlDialect::sqlite) return "CAST(" + expression + " AS INTEGER)";
  return portable_integer("ltrim(" + expression + ", " + white_space(dialect) + ")");
}

const char* symbol(Operator op) {
  switch (op) {
    case Operator::less: return "<";
    case Operator::less_equal: return "<=";
    case Operator::bigger: return ">";
    default: return ">=";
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

}  // namespace

std::optional<SqlDialect> sql_dialect_named(std::string_view name) {
  if (name == "portable") return SqlDialect::portable;
  if (name == "sqlite") return SqlDialect::sqlite;
  if (name == "postgresql") return SqlDialect::postgresql;
  if (name == "duckdb") return SqlDialect::duckdb;
  return std::nullopt;
}

std::string sql_literal(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += doubled(doubled(text, '\''), '\\');
  quoted += '\'';
  if (text.find('\\') == std::string_view::npos) return quoted;
  // '\\' holds two characters where backslashes are ordinary and one where
  // they escape; either way its first character is one backslash.
  return "replace(" + quoted + ", '\\\\', substr('\\\\', 1, 1))";
}

std::string sql_preamble(SqlDialect dialect) {
  std::string settings;
  if (dialect == SqlDialect::postgresql) {
    // Literals read as written, bytes pass unconverted, and no notice
    // reaches the output.
    settings = "SET standard_conforming_strings = on;\nSET client_encoding = 'SQL_ASCII';\n"
               "SET client_min_messages = warning;\n";
    // Compiling a statement's expressions takes longer than running it on
    // tables of any size this script makes.
    settings += "SET jit = off;\n";
  }
  return settings + "BEGIN;\n";
}

std::string sql_integer_comparison(SqlDialect dialect, const std::string& expression, Operator op,
                                   int32_t number) {
  // Below the ends of the range, comparing the unsaturated reading gives
  // what comparing the saturated one gives.
  if (const std::optional<bool> always = settled(op, number)) return *always ? "1 = 1" : "1 = 0";
  return integer_of(dialect, expression) + " " + symbol(op) + " " + std::to_string(number);
}

std::string sql_byte_order(SqlDialect dialect) {
  // SQLite compares texts by their bytes unless told otherwise; PostgreSQL
  // and DuckDB do so under the collation "C".
  return dialect == SqlDialect::postgresql || dialect == SqlDialect::duckdb ? " COLLATE \"C\"" : "";
}
