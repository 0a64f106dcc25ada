// The rows of a stored table as data statements of the script, in batches,
// each row with its order (ord, from 1) and its cells as text. SQL has no one
// fast way to load rows: the portable script and SQLite take INSERT ...
// VALUES; PostgreSQL takes its COPY text format inline, which psql reads from
// the script; DuckDB splits one text per batch, since no cell holds a "," or
// a line break. Every form carries any NUL-free bytes unchanged.
#pragma once

#include <ostream>
#include <string>

#include "sql/sql_dialect.h"
#include "table/table.h"

// Writes the statements that fill `sql_table` (columns ord, c0, c1, ...) with
// the stored rows of `table`.
void write_sql_rows(SqlDialect dialect, const Table& table, const std::string& sql_table, std::ostream& out);
