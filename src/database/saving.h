// Saving: the rule section of the input, as the loader kept it, then every
// table in the layout of the input file. The output replaces OUTPUT only once
// it is whole (see OutputFile), and only when it loses nothing the user had:
// not when the input could not be read whole, and not over the input file
// itself when the loader skipped some of its lines or would write some in
// another text, or when the run reported an error.
#pragma once

#include <ostream>
#include <string>

#include "database/database.h"

// Reports, before any work, an output at `path` that saving could not write
// (its directory missing, or one it may not add a file to, a directory in
// its place, a file it may not replace), in the words saving would use;
// false then. Saving checks again: the file system may change meanwhile.
bool output_may_be_written(const std::string& path, Diagnostics& diagnostics);
// Writes the rule section of `input` and every table of `db` to `path`.
void save_database(const Database& db, const InputFile& input, const std::string& path, std::ostream& console,
                   Diagnostics& diagnostics);
