// Running a script in a fresh in-memory sqlite3, for the tests that check
// what the SQL the program writes does rather than how it is spelt. A test
// skips itself where sqlite3 is not installed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "temp_file.h"

inline bool sqlite3_installed() { return std::system("sqlite3 -version >/dev/null 2>&1") == 0; }

// What sqlite3 prints for `script` (rows as lines, cells joined by ","),
// followed by what it says on stderr; it stops at the first failing
// statement.
inline std::string run_in_sqlite(const std::string& script) {
  const TempFile file("sqlite_script.sql", script);
  const std::string command = "sqlite3 -batch -bail -separator , :memory: <" + file.name() + " 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "cannot start sqlite3";
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}
