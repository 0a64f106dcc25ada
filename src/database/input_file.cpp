#include "database/input_file.h"

#include "diagnostics/input_messages.h"

bool InputFile::open() {
  // A second call returns false even if the first succeeded.
  if (tried) return false;
  tried = true;
  return file_name == "-" ? in.open_standard_input() : in.open(file_name);
}

void InputFile::close(Diagnostics& diagnostics) {
  if (in.read_failed()) diagnostics.file_error(file_name, message::cannot_read_input(), in.error());
  in.close();
}

void InputFile::report_unreadable(Diagnostics& diagnostics, std::ostream* console, const char* console_text) {
  if (console && console_text) *console << console_text;
  diagnostics.file_error(file_name, message::cannot_open_input(), in.error());
}

void InputFile::keep_rule_section() {
  auto lines = std::make_shared<TextLines>();
  for (std::string line = in.next(); !line.empty(); line = in.next()) lines->push_back(line);
  lines->shrink_to_fit();
  rule_lines = std::move(lines);
}

InputFile::Lines InputFile::read_rule_section(Diagnostics& diagnostics, std::ostream* console,
                                              const char* console_text) {
  if (!tried && open()) {
    keep_rule_section();
    close(diagnostics);
  }
  if (!rule_lines) {
    report_unreadable(diagnostics, console, console_text);
    return nullptr;
  }
  // Diagnostics about rule lines show the line they are about.
  diagnostics.set_source_lines(rule_lines.get());
  return rule_lines;
}

int InputFile::row_line(size_t table, int32_t row) const {
  const TableLines& lines = table_lines[table];
  int line = lines.header + row;
  for (const auto& [before, skipped] : lines.gaps) {
    if (before > row) break;
    line += skipped;
  }
  return line;
}
