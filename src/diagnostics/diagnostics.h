// Every message about bad input or a failed file operation goes through here,
// one line on the error stream in compiler style ("PATH:LINE:COL: error: ..."),
// after the console is flushed so that a terminal shows both in order; one
// with a column is followed by its source line and a '^' under the column. Any
// error makes the run's exit status 1; warnings leave it alone. Errors and
// warnings are counted for the line that closes the run. Within one scope (a
// table, the rule section) at most 100 diagnostics of one kind are shown, and
// the end of the scope tells how many more there were; a kind is the wording
// of a message outside the texts it quotes and its numbers. The progress line
// of a long run shares the error stream: it is erased before each message.
#pragma once

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "diagnostics/search_budget.h"
#include "text/progress_line.h"
#include "text/text_lines.h"

class Diagnostics {
 public:
  // Diagnostics of one kind shown in one scope; the rest are only counted.
  static constexpr int64_t kShownPerKind = 100;

  Diagnostics(std::ostream& console, std::ostream& errors) : console(console), errors(errors) {}

  // The progress line on the error stream, which the passes advance; off
  // unless one is given.
  void set_progress_line(ProgressLine& line) { progress_line = &line; }
  ProgressLine& progress() { return *progress_line; }
  // The input file that line numbers refer to ("-" is standard input).
  void set_input(const std::string& path);
  // "INPUT:LINE: error: message".
  void error(int line, const std::string& message) { error(line, 0, message); }
  // "INPUT:LINE:COLUMN: error: message", the column a 1-based byte of the
  // line; column 0 leaves it out.
  void error(int line, int column, const std::string& message);
  // "INPUT:LINE: warning: message".
  void warning(int line, const std::string& message) { warning(line, 0, message); }
  // "INPUT:LINE:COLUMN: warning: message"; column 0 leaves it out.
  void warning(int line, int column, const std::string& message);
  // "INPUT: error: message", for problems that belong to no line.
  void input_error(const std::string& message);
  // "INPUT: warning: message", for what the input as a whole lacks.
  void input_warning(const std::string& message);
  // A whole message of the program's own ("datalog: error: ..."), counted
  // as an error.
  void program_error(const std::string& message);
  // The lines that a diagnostic with a column shows, numbered from 1; lines
  // past their end show none. Null for none at all.
  void set_source_lines(const TextLines* lines) { source_lines = lines; }
  // "PATH: error: what: reason" (or "PATH: error: what" without a reason),
  // reported once per distinct message.
  void file_error(const std::string& path, const std::string& what, const std::string& reason);
  // The diagnostics from here on belong to `scope` (as "in table 't'"); the
  // scope before ends.
  void begin_scope(std::string scope);
  // Tells, once per kind, how many diagnostics the scope did not show.
  void end_scope();
  // Ends the scope without telling that; allocates nothing.
  void abandon_scope() noexcept;
  // Whether a diagnostic of this severity and message would be shown now:
  // its scope has not shown all it shows of its kind.
  bool would_show(const char* severity, const std::string& message) const;
  // Counts, as an error, diagnostics that memory ran out for: the run fails.
  void count_lost_report() { ++error_count; }
  // Whether any error was reported.
  bool failed() const { return error_count != 0; }
  // What the run's "did you mean" searches may still cost, so that the hints
  // of many missing names cost no more than the run can afford.
  SearchBudget& search_budget() { return budget; }
  // Ends the open scope, then the closing line with the counts of errors and
  // warnings, when there were any.
  void report_counts();

 private:
  // The diagnostics of one kind in the open scope.
  struct Kind {
    const char* severity;
    int64_t count = 0;
    int last_shown_line = 0;
  };

  std::string place(int line, int column) const;
  void report(int line, int column, const char* severity, const std::string& message);
  void emit(const std::string& location, const char* kind, const std::string& message);
  // One line of `parts` on the error stream, the progress line erased and the
  // console flushed first, so that a terminal shows both in order.
  template <typename... Parts>
  void write_line(const Parts&... parts) {
    progress_line->clear();
    console.flush();
    (errors << ... << parts) << '\n';
    errors.flush();
  }

  std::ostream& console;
  std::ostream& errors;
  std::string input;
  const TextLines* source_lines = nullptr;
  std::set<std::string> reported_file_errors;
  int64_t error_count = 0;
  int64_t warning_count = 0;
  std::string scope;
  // By the hash of their kind.
  std::unordered_map<uint64_t, Kind> kinds;
  std::vector<uint64_t> kinds_in_order;
  SearchBudget budget;
  ProgressLine no_progress;
  ProgressLine* progress_line = &no_progress;
};
