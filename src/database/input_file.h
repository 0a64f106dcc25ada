// The input file of a run. It is read once, from its start to its end, by the
// loader, which keeps the rule section's lines for every later pass: a pipe,
// a FIFO or a file that changes meanwhile gives every pass the same bytes.
// It also keeps what saving must know of the input (the file it was, whether
// it was read whole, how many of its lines the loader skipped) and the line
// each stored table and row was read from, for messages that name it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "text/file_identity.h"
#include "text/line_reader.h"
#include "text/text_lines.h"

class InputFile {
 public:
  // The input at `path`; "-" is standard input. Opens nothing yet.
  explicit InputFile(std::string path) : file_name(std::move(path)) {}

  const std::string& path() const { return file_name; }
  // Opens the input for its one reading; false when it cannot be opened, or
  // when some pass has tried before.
  bool open();
  // The reader of the open input, positioned at its next line.
  LineReader& reader() { return in; }
  // Ends the reading, and reports a read that failed part way.
  void close(Diagnostics& diagnostics);
  // Reports that the input cannot be read, once however many passes find it,
  // after writing the pass's `console_text` to `console`, when both are given.
  void report_unreadable(Diagnostics& diagnostics, std::ostream* console, const char* console_text);

  // The lines of the rule section, shared by the passes that keep views of
  // them (the rule lines).
  using Lines = std::shared_ptr<const TextLines>;
  // The lines of the rule section, read now when no pass has read the input
  // yet; null when the input could not be opened (reported as above).
  Lines read_rule_section(Diagnostics& diagnostics, std::ostream* console, const char* console_text);
  // Reads the rule section from the open input and keeps it.
  void keep_rule_section();
  // The kept rule section: empty when the input could not be opened.
  const TextLines& rule_section() const { return rule_lines ? *rule_lines : no_lines; }

  // The loader read the whole input, without a failed read or running out of
  // memory: only then may an output replace anything.
  bool whole = false;
  // The input lines the loader skipped as errors, which a copy of the tables
  // lacks.
  int64_t skipped_lines = 0;
  // The input lines kept in another text than they were read in (cells
  // padded, dropped or cut at ')', text after a header's ')'), and the first
  // of them: an output over the input file would change them.
  int64_t changed_lines = 0;
  int first_changed_line = 0;
  // The file the loader read, to tell when an output would replace it.
  std::optional<FileIdentity> identity;
  // Where the loader read each stored table, in the order of the tables: the
  // line of its header, and the runs of lines it skipped among the table's
  // rows, so that any row's line can be told without a number kept per row.
  struct TableLines {
    int header = 0;
    // (row, lines): `lines` skipped lines stand right before stored row `row`.
    std::vector<std::pair<int32_t, int>> gaps;
  };
  std::vector<TableLines> table_lines;
  // The input line of stored row `row` (from 1) of the `table`-th stored table.
  int row_line(size_t table, int32_t row) const;

 private:
  std::string file_name;
  LineReader in;
  bool tried = false;
  Lines rule_lines;
  static inline const TextLines no_lines;
};
