// Saving: the rule section of the input, as the loader kept it, then every
// table in the layout of the input file. The output replaces OUTPUT only once
// it is whole (see OutputFile), and only when it loses nothing the user had:
// not when the input could not be read whole, and not over the input file
// itself when the loader skipped some of its lines or would write some in
// another text. Lines go through a LineWriter, so that the output reads back
// as the same lines.

#include "database/database.h"
#include "database/messages.h"
#include "text/console_texts.h"
#include "text/line_writer.h"
#include "text/output_file.h"

namespace {

std::string failure_message(OutputFile::Failure failure) {
  switch (failure) {
    case OutputFile::Failure::create: return message::cannot_create_output();
    case OutputFile::Failure::foreign_link: return message::output_through_foreign_link();
    case OutputFile::Failure::make_replacement: return message::cannot_make_replacement();
    case OutputFile::Failure::replace: return message::cannot_replace_output();
    default: return message::cannot_write_output();
  }
}

}  // namespace

// An output over the input file would drop the lines the loader skipped, or
// change the text of lines that it kept in another form.
bool Database::may_replace(const std::string& path) {
  if (skipped_lines == 0 && changed_lines == 0) return true;
  if (!input_identity || identity_of_path(path) != input_identity) return true;
  diagnostics.file_error(path,
                         skipped_lines != 0 ? message::in_place_would_lose_lines(skipped_lines)
                                            : message::in_place_would_change_lines(changed_lines, first_changed_line),
                         "");
  return false;
}

void Database::print_to_file(const std::string& path) {
  try {
    if (!input_whole || !may_replace(path)) return;
    OutputFile file;
    if (file.open(path)) {
      LineWriter lines(file);
      std::ostream out(&lines);
      for (const std::string& line : *rule_section) out << line << '\n';
      for (const auto& table : tables) {
        out << '\n';
        table->print_to(out);
      }
      out.flush();
      if (file.finish()) return;
    }
    diagnostics.file_error(path, failure_message(file.failure()), file.error());
  } catch (...) {
    console << console_text::kSaveFailed;
    throw;
  }
}
