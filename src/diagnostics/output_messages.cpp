#include "diagnostics/output_messages.h"

#include "diagnostics/message_text.h"

namespace message {

std::string internal_failure(const std::string& what) { return "datalog: error: " + what; }

std::string cannot_write_console(const std::string& reason) {
  return "datalog: error: cannot write the console transcript to standard output: " + reason;
}

std::string console_closed() {
  return "datalog: error: standard output was closed, so the console transcript stops there; the run went on "
         "without it";
}

std::string closing_count(int64_t errors, int64_t warnings) {
  std::string counts;
  if (errors > 0) counts = count_of(errors, "error");
  if (warnings > 0) counts += (counts.empty() ? "" : ", ") + count_of(warnings, "warning");
  return "datalog: " + counts;
}

std::string cannot_create_output() { return "cannot create output file"; }

std::string output_through_foreign_link() {
  return "the output file is reached through a symbolic link that another user owns in a sticky directory "
         "anyone may write, which the system's rule for protected links does not follow; the file it leads to "
         "is left as it was";
}

std::string output_is_foreign_file() {
  return "the output file is no regular file, and another user owns it in a sticky directory anyone may write, "
         "where it may have been put to take the output; the system's rule for protected FIFOs does not open "
         "it, and it is left as it was";
}

std::string cannot_make_replacement() {
  return "cannot create the new output file in its directory, to replace the old one";
}

std::string cannot_write_output() { return "cannot write output file"; }

std::string cannot_replace_output() { return "cannot put the new output file in place of the old one"; }

std::string cannot_write_graph() { return "cannot write the graph of its rules to standard output"; }

std::string cannot_write_script() { return "cannot write the SQL script to standard output"; }

std::string in_place_would_lose_lines(int64_t lines) {
  return "the output file is the input file, and the " + count_of(lines, "input line") +
         " skipped above would be lost from it: the file is left as it was; write the output to another file";
}

std::string in_place_would_change_lines(int64_t lines, int first_line) {
  return "the output file is the input file, and saving would change the text of " + count_of(lines, "input line") +
         ", the first at line " + std::to_string(first_line) +
         " (cells added, dropped or cut at ')', or text after a header's ')'): the file is left as it was; write "
         "the output to another file";
}

std::string in_place_after_errors() {
  return "the output file is the input file, and the output is not saved in place because the run had errors: the "
         "file is left as it was; fix them, or write the output to another file";
}

std::string not_shown(int64_t count, const std::string& severity, int line, const std::string& scope) {
  return "not shown: " + count_of(count, "more " + severity) + " like the one at line " + std::to_string(line) + " " +
         scope;
}

}  // namespace message
