// Every message about bad input or a failed file operation goes through here,
// one line on the error stream in compiler style ("PATH:LINE: error: ..."),
// after the console is flushed so that a terminal shows both in order. Any
// error makes the run's exit status 1; warnings leave it alone.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

class Diagnostics {
 public:
  Diagnostics(std::ostream& console, std::ostream& errors) : console(console), errors(errors) {}

  // The input file that line numbers refer to.
  void set_input(std::string path) { input = std::move(path); }
  // "INPUT:LINE: error: message".
  void error(int line, const std::string& message);
  // "INPUT:LINE: warning: message".
  void warning(int line, const std::string& message);
  // "INPUT: error: message", for problems that belong to no line.
  void input_error(const std::string& message);
  // "PATH: error: what: reason", reported once per distinct message.
  void file_error(const std::string& path, const std::string& what, const std::string& reason);
  // Whether any error was reported.
  bool failed() const { return had_error; }

 private:
  void emit(const std::string& location, const char* kind, const std::string& message);

  std::ostream& console;
  std::ostream& errors;
  std::string input;
  std::set<std::string> reported_file_errors;
  bool had_error = false;
};
