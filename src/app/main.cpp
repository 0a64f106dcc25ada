// The command line: datalog [OPTION]... INPUT OUTPUT runs every pass of the
// database once, in order, and exits 0 when the input was read and the output
// written. Standard output failing (a full disk, /dev/full) fails the run; so
// does a pipe closed by its reader (as by `| head`), which ends the console
// transcript but not the run, so that OUTPUT is still written. On a terminal,
// a long run shows a progress line on standard error.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "diagnostics/output_messages.h"
#include "text/output_file.h"

namespace {

// The transcript on the same terminal takes the progress line's place, and
// the line is drawn again only at the start of a line.
void share_terminal(OutputFile& standard_output, ProgressLine& progress) {
  if (::isatty(STDOUT_FILENO) != 1) return;
  standard_output.before_each_write([&progress](std::string_view bytes) {
    progress.clear();
    progress.set_at_line_start(bytes.back() == '\n');
  });
}

// Writes out standard output; returns its failure as a whole message, or an
// empty text.
std::string finish(std::ostream& console, OutputFile& standard_output) {
  console.flush();
  if (standard_output.finish()) return "";
  return standard_output.reader_closed() ? message::console_closed()
                                         : message::cannot_write_console(standard_output.error());
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Past a file-size limit a write fails, and is reported like any other
  // failed write, instead of ending the run before it can clean up.
  std::signal(SIGXFSZ, SIG_IGN);
  // A write to a closed pipe fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  // A console flushed at every table needs no large block.
  OutputFile standard_output(size_t{64} << 10);
  standard_output.attach(STDOUT_FILENO);
  std::ostream console(&standard_output);
  ProgressLine progress;
  share_terminal(standard_output, progress);
  ProcessStreams streams;
  streams.errors_on_terminal = ::isatty(STDERR_FILENO) == 1;
  streams.progress = &progress;
  streams.finish_console = [&] { return finish(console, standard_output); };
  const int status =
      run_program(std::vector<std::string>(argv + 1, argv + argc), console, std::cerr, AtExit::leave_database, streams);
  progress.clear();
  return status;
}
