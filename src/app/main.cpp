// The command line: datalog [OPTION]... INPUT OUTPUT runs every pass of the
// database once, in order, and exits 0 when the input was read and the output
// written. Standard output failing (a full disk, /dev/full) fails the run; so
// does a pipe closed by its reader (as by `| head`), which ends the console
// transcript but not the run, so that OUTPUT is still written.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/run.h"
#include "diagnostics/output_messages.h"
#include "text/output_file.h"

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
  bool finished = false;
  ProcessStreams streams;
  streams.finish_console = [&]() -> std::string {
    finished = true;
    console.flush();
    if (standard_output.finish()) return "";
    return standard_output.reader_closed() ? message::console_closed()
                                           : message::cannot_write_console(standard_output.error());
  };
  int status =
      run_program(std::vector<std::string>(argv + 1, argv + argc), console, std::cerr, AtExit::leave_database, streams);
  // The help, the version and a usage error have no closing count.
  if (!finished) {
    if (const std::string failure = streams.finish_console(); !failure.empty()) {
      std::cerr << failure << '\n';
      status = 1;
    }
  }
  return status;
}
