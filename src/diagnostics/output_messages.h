// The messages of output: the console, the output file, the graph and the
// script on standard output, and the lines that close a run. Each returns one
// whole sentence; the Diagnostics class adds the place and the kind.
// docs/diagnostics.md lists them with an example each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace message {

// The console, and the line that closes a run with diagnostics.
std::string internal_failure(const std::string& what);
std::string cannot_write_console(const std::string& reason);
std::string console_closed();
std::string closing_count(int64_t errors, int64_t warnings);

// Files; each is followed by the operating system's reason.
std::string cannot_create_output();
std::string output_through_foreign_link();
std::string output_is_foreign_file();
std::string cannot_make_replacement();
std::string cannot_write_output();
std::string cannot_replace_output();
std::string cannot_write_graph();
std::string cannot_write_script();
std::string in_place_would_lose_lines(int64_t lines);
std::string in_place_would_change_lines(int64_t lines, int first_line);
std::string in_place_after_errors();

// How many diagnostics of a scope were not shown.
std::string not_shown(int64_t count, const std::string& severity, int line, const std::string& scope);

}  // namespace message
