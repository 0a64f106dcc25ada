// Lines go through a LineWriter, so that the output reads back as the same
// lines.

#include "database/saving.h"

#include "diagnostics/output_messages.h"
#include "text/console_texts.h"
#include "text/line_writer.h"
#include "text/output_file.h"

namespace {

std::string failure_message(OutputFile::Failure failure) {
  switch (failure) {
    case OutputFile::Failure::create:
      return message::cannot_create_output();
    case OutputFile::Failure::foreign_link:
      return message::output_through_foreign_link();
    case OutputFile::Failure::foreign_file:
      return message::output_is_foreign_file();
    case OutputFile::Failure::make_replacement:
      return message::cannot_make_replacement();
    case OutputFile::Failure::replace:
      return message::cannot_replace_output();
    default:
      return message::cannot_write_output();
  }
}

// Why an output over the input file may not replace it, or an empty text:
// it would drop the lines the loader skipped, change the text of lines that
// it kept in another form, or store what a run with errors derived, which a
// later run would take for stored tables.
std::string in_place_problem(const InputFile& input, const Diagnostics& diagnostics) {
  if (input.skipped_lines != 0) return message::in_place_would_lose_lines(input.skipped_lines);
  if (input.changed_lines != 0)
    return message::in_place_would_change_lines(input.changed_lines, input.first_changed_line);
  if (diagnostics.failed()) return message::in_place_after_errors();
  return "";
}

bool may_replace(const InputFile& input, const std::string& path, Diagnostics& diagnostics) {
  const std::string problem = in_place_problem(input, diagnostics);
  if (problem.empty()) return true;
  if (!input.identity || identity_of_path(path) != input.identity) return true;
  diagnostics.file_error(path, problem, "");
  return false;
}

void write_tables(const Database& db, const InputFile& input, OutputFile& file, ProgressLine& progress) {
  LineWriter lines(file);
  std::ostream out(&lines);
  for (const std::string_view line : input.rule_section()) out << line << '\n';
  progress.phase({.name = "saving", .unit = {"row", "rows"}});
  for (const auto& table : db.get_tables()) {
    out << '\n';
    table->print_to(out);
    progress.advance(table->get_matrix().visible_end() - 1);
  }
  out.flush();
}

}  // namespace

bool output_may_be_written(const std::string& path, Diagnostics& diagnostics) {
  OutputFile probe(0);
  if (probe.check(path)) return true;
  diagnostics.file_error(path, failure_message(probe.failure()), probe.error());
  return false;
}

void save_database(const Database& db, const InputFile& input, const std::string& path, std::ostream& console,
                   Diagnostics& diagnostics) {
  try {
    if (!input.whole || !may_replace(input, path, diagnostics)) return;
    OutputFile file;
    if (file.open(path)) {
      write_tables(db, input, file, diagnostics.progress());
      if (file.finish()) return;
    }
    diagnostics.file_error(path, failure_message(file.failure()), file.error());
  } catch (...) {
    console << console_text::kSaveFailed;
    throw;
  }
}
