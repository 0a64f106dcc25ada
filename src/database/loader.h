// The loader: skips the rule section of the input (keeping its lines), then
// reads each stored table as a header line name(col,...) and comma-separated
// data lines up to an empty line. Lines outside that format are reported and
// skipped, never stored.
#pragma once

#include <ostream>

#include "database/database.h"

enum class TableContents { rows, headers };

// Loads the stored tables of `input` into `db`, with their rows or with their
// headers only (reading past the data lines without looking at them).
void load_stored_tables(Database& db, InputFile& input, std::ostream& console, Diagnostics& diagnostics,
                        TableContents contents);
