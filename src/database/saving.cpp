// Saving: the rule section of the input, copied line by line, then every
// table in the layout of the input file. The rule section is read before the
// output is opened, so the output may replace the input file itself. Lines go
// through a LineWriter, so that the output reads back as the same lines.

#include <cerrno>
#include <cstring>
#include <fstream>

#include "database/database.h"
#include "database/messages.h"
#include "text/console_texts.h"
#include "text/line_writer.h"

void Database::print_to_file(const std::string& path) {
  try {
    const std::vector<std::string> rules = read_rule_section(nullptr).value_or(std::vector<std::string>());
    // The buffer must outlive the stream: when an exception leaves this
    // block, the stream's destructor still flushes into it.
    std::vector<char> buffer(1 << 20);
    std::ofstream of;
    of.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    errno = 0;
    of.open(path, std::ios::out | std::ios::trunc);
    if (!of.is_open()) {
      diagnostics.file_error(path, message::cannot_create_output(), std::strerror(errno));
      return;
    }
    LineWriter lines(*of.rdbuf());
    std::ostream out(&lines);
    for (const std::string& line : rules) out << line << '\n';
    for (const auto& table : tables) {
      out << '\n';
      table->print_to(out);
    }
    of.close();
    if (out.fail() || of.fail()) diagnostics.file_error(path, message::cannot_write_output(), std::strerror(errno));
  } catch (...) {
    console << console_text::kSaveFailed;
    throw;
  }
}
