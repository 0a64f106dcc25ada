#include "app/run.h"

#include <exception>
#include <memory>
#include <streambuf>

#include "app/command_line.h"
#include "database/messages.h"
#include "picture/graph_picture.h"
#include "text/console_texts.h"

int run_passes(Database& db, const std::string& input, const std::string& output, bool recursive) {
  std::ostream& console = db.get_console();
  console << db.get_name() << '\n';
  console.flush();
  db.set_file(input);
  db.fill_table();
  db.print();
  db.fill_Graph(recursive);
  db.datalog(recursive);
  db.print_to_file(output);
  console.flush();
  db.get_diagnostics().report_counts();
  return db.exit_status();
}

namespace {

// Flushes a view written to standard output; a failed write is an error.
void finish_view(Database& db, std::ostream& out, const std::string& failure) {
  out.flush();
  if (!out) db.get_diagnostics().input_error(failure);
}

}  // namespace

int draw_graph(Database& db, const std::string& input, std::ostream& out) {
  db.set_file(input);
  db.fill_table_headers();
  write_graph_picture(db, out);
  finish_view(db, out, message::cannot_write_graph());
  db.get_diagnostics().report_counts();
  return db.exit_status();
}

int write_sql(Database& db, const std::string& input, const SqlScriptOptions& options, std::ostream& out) {
  db.set_file(input);
  db.fill_table();
  db.fill_Graph();
  if (write_sql_script(db, options, out)) finish_view(db, out, message::cannot_write_script());
  db.get_diagnostics().report_counts();
  return db.exit_status();
}

namespace {

// Where the transcript of a quiet run goes: it takes everything and keeps
// nothing.
class Discard : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// A database that the process leaves for the operating system to take back
// at its exit. Volatile, so that the compiler keeps the store of a pointer
// nothing reads: the database stays reachable, and leak checkers do not
// count it as lost.
Database* volatile left_at_exit = nullptr;

// Runs `passes` on a new database; an exception that leaves them is reported.
template <typename Passes>
int run_database(std::ostream& console, std::ostream& errors, AtExit at_exit, const Passes& passes) {
  try {
    auto db = std::make_unique<Database>(console_text::kDatabaseName, console, errors);
    const int status = passes(*db);
    if (at_exit == AtExit::leave_database) left_at_exit = db.release();
    return status;
  } catch (const std::exception& failure) {
    console.flush();
    errors << message::internal_failure(failure.what()) << '\n';
  }
  return 1;
}

}  // namespace

int run_program(const std::vector<std::string>& arguments, std::ostream& console, std::ostream& errors,
                AtExit at_exit) {
  const CommandLine command = read_command_line(arguments);
  switch (command.action) {
    case CommandLine::Action::help:
      console << help_text();
      return 0;
    case CommandLine::Action::version:
      console << "datalog " << DATALOG_VERSION << '\n';
      return 0;
    case CommandLine::Action::usage_error:
      if (!command.problem.empty()) errors << command.problem << '\n';
      errors << message::usage() << '\n';
      return 2;
    case CommandLine::Action::graph:
    case CommandLine::Action::sql:
    case CommandLine::Action::run:
      break;
  }
  if (!command.ignored.empty()) errors << message::arguments_ignored(command.ignored) << '\n';
  Discard nothing;
  std::ostream no_transcript(&nothing);
  if (command.action == CommandLine::Action::graph) {
    // The picture is all that standard output shows.
    return run_database(no_transcript, errors, at_exit,
                        [&](Database& db) { return draw_graph(db, command.input, console); });
  }
  if (command.action == CommandLine::Action::sql) {
    // The script is all that standard output shows.
    return run_database(no_transcript, errors, at_exit,
                        [&](Database& db) { return write_sql(db, command.input, command.sql, console); });
  }
  return run_database(command.quiet ? no_transcript : console, errors, at_exit,
                      [&](Database& db) { return run_passes(db, command.input, command.output, command.recursive); });
}
