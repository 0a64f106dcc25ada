#include "app/run.h"

#include <exception>
#include <memory>
#include <streambuf>
#include <utility>

#include "app/command_line.h"
#include "database/saving.h"
#include "diagnostics/input_messages.h"
#include "diagnostics/output_messages.h"
#include "evaluation/driver.h"
#include "picture/graph_picture.h"
#include "picture/table_picture.h"
#include "rules/program.h"
#include "rules/rule_section.h"
#include "sql/sql_script.h"

namespace {

// Writes out the process's standard output, unless that was done before;
// returns its failure, or an empty text.
std::string finish_console(Session& session) { return session.finish_console ? session.finish_console() : ""; }

// The closing count, after the process's standard output has been written
// out, so that its failure is counted and the count stays the last line.
int closing_status(Session& session) {
  if (const std::string failure = finish_console(session); !failure.empty()) {
    session.diagnostics.program_error(failure);
  }
  session.diagnostics.report_counts();
  return session.diagnostics.failed() ? 1 : 0;
}

}  // namespace

int run_passes(Session& session, const std::string& output) {
  std::ostream& console = session.console;
  Diagnostics& diagnostics = session.diagnostics;
  // The work would be lost: the run ends before it, without a transcript.
  if (!output_may_be_written(output, diagnostics)) return closing_status(session);
  console << session.db.get_name() << '\n';
  console.flush();
  session.db.fill_table(session.input, console, diagnostics);
  diagnostics.progress().phase({.name = "printing the tables"});
  session.db.print(console);
  {
    const RuleSectionScope scope(diagnostics);
    diagnostics.progress().phase({.name = "reading the rules"});
    const Program program = fill_Graph(session.db, session.input, console, diagnostics, session.semantics);
    datalog(session.db, program, console, diagnostics);
  }
  session.db.print_to_file(session.input, output, console, diagnostics);
  console.flush();
  return closing_status(session);
}

namespace {

// Writes out a view on standard output; a failed write is an error, told
// once, in the view's words.
void finish_view(Session& session, std::ostream& out, const std::string& failure) {
  out.flush();
  const bool console_failed = !finish_console(session).empty();
  if (!out || console_failed) session.diagnostics.input_error(failure);
}

}  // namespace

int draw_graph(Session& session, std::ostream& out) {
  session.db.fill_table_headers(session.input, session.console, session.diagnostics);
  const RuleSectionScope scope(session.diagnostics);
  const Program program =
      fill_Graph(session.db, session.input, session.console, session.diagnostics, session.semantics);
  if (program.schedule.semantics == RuleSemantics::recursive) {
    write_table_picture(session.db, program, out);
    // A cycle through negation is an error of the run, so of its picture.
    report_cycles(program, session.diagnostics);
  } else {
    write_graph_picture(session.db, program, session.diagnostics, out);
  }
  finish_view(session, out, message::cannot_write_graph());
  return closing_status(session);
}

int write_sql(Session& session, const SqlScriptOptions& options, std::ostream& out) {
  Diagnostics& diagnostics = session.diagnostics;
  session.db.fill_table(session.input, session.console, diagnostics);
  const RuleSectionScope scope(diagnostics);
  const Program program = fill_Graph(session.db, session.input, session.console, diagnostics, session.semantics);
  if (write_sql_script(session.db, session.input, program, diagnostics, options, out)) {
    finish_view(session, out, message::cannot_write_script());
  }
  return closing_status(session);
}

namespace {

// Where the transcript of a quiet run goes: it takes everything and keeps
// nothing.
class Discard : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// A session that the process leaves for the operating system to take back
// at its exit. Volatile, so that the compiler keeps the store of a pointer
// nothing reads: the session stays reachable, and leak checkers do not
// count it as lost.
Session* volatile left_at_exit = nullptr;

// Runs `passes` on a new session over `input`; an exception that leaves them
// is reported, the progress line erased first.
template <typename Passes>
int run_session(std::ostream& console, std::ostream& errors, const std::string& input, AtExit at_exit,
                ProgressLine* progress, const Passes& passes) {
  try {
    auto session = std::make_unique<Session>(console, errors, input);
    const int status = passes(*session);
    if (at_exit == AtExit::leave_database) left_at_exit = session.release();
    return status;
  } catch (const std::exception& failure) {
    if (progress) progress->clear();
    console.flush();
    errors << message::internal_failure(failure.what()) << '\n';
  }
  return 1;
}

// The process's standard output written out once: the first call returns
// its failure, every later one an empty text.
class ConsoleFinish {
 public:
  explicit ConsoleFinish(std::function<std::string()> finish) : finish(std::move(finish)) {}
  std::string operator()() { return finish ? std::exchange(finish, nullptr)() : std::string(); }

 private:
  std::function<std::string()> finish;
};

// Does what the command line asks for; returns the exit status.
int run_command(const CommandLine& command, std::ostream& console, std::ostream& errors, AtExit at_exit,
                const ProcessStreams& streams, ConsoleFinish& finish_console) {
  switch (command.action) {
    case CommandLine::Action::help:
      console << help_text();
      return 0;
    case CommandLine::Action::version:
      console << "datalog " << DATALOG_VERSION << '\n';
      return 0;
    case CommandLine::Action::usage_error:
      errors << command.problem << '\n' << message::usage() << '\n' << message::try_help() << '\n';
      return 2;
    case CommandLine::Action::graph:
    case CommandLine::Action::sql:
    case CommandLine::Action::run:
      break;
  }
  if (!command.ignored.empty()) errors << message::arguments_ignored(command.ignored) << '\n';
  Discard nothing;
  std::ostream no_transcript(&nothing);
  const bool show_progress = command.progress == CommandLine::Progress::always ||
                             (command.progress == CommandLine::Progress::on_terminal && streams.errors_on_terminal);
  ProgressLine* const progress = show_progress ? streams.progress : nullptr;
  if (progress) progress->enable(errors);
  const auto prepared = [&](Session& session) -> Session& {
    session.semantics = command.recursive ? RuleSemantics::recursive : RuleSemantics::plain;
    session.finish_console = [&finish_console] { return finish_console(); };
    if (progress) session.diagnostics.set_progress_line(*progress);
    return session;
  };
  if (command.action == CommandLine::Action::graph) {
    // The picture is all that standard output shows.
    return run_session(no_transcript, errors, command.input, at_exit, streams.progress,
                       [&](Session& session) { return draw_graph(prepared(session), console); });
  }
  if (command.action == CommandLine::Action::sql) {
    // The script is all that standard output shows.
    return run_session(no_transcript, errors, command.input, at_exit, streams.progress,
                       [&](Session& session) { return write_sql(prepared(session), command.sql, console); });
  }
  return run_session(command.quiet ? no_transcript : console, errors, command.input, at_exit, streams.progress,
                     [&](Session& session) { return run_passes(prepared(session), command.output); });
}

}  // namespace

int run_program(const std::vector<std::string>& arguments, std::ostream& console, std::ostream& errors, AtExit at_exit,
                const ProcessStreams& streams) {
  ConsoleFinish finish_console(streams.finish_console);
  int status = run_command(read_command_line(arguments), console, errors, at_exit, streams, finish_console);
  // The help, the version, a usage error and a session ended by an exception
  // have no closing count to count the failure: it is told alone.
  if (const std::string failure = finish_console(); !failure.empty()) {
    errors << failure << '\n';
    status = 1;
  }
  return status;
}
