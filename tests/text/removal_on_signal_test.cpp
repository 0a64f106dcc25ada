#include "text/removal_on_signal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "text/output_file.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A child process replaces folder/out.txt ("old") and, half-way through
// writing, gets `signal`, which it was started to ignore or not; it exits 0
// if it finishes. The status it ended with.
int replace_with_signal(const fs::path& folder, int signal, bool ignored) {
  std::ofstream(folder / "out.txt") << "old";
  const pid_t child = ::fork();
  if (child == 0) {
    // A test run in the background may have been started ignoring SIGINT.
    // The disposition is put back whole: a handler an earlier test of this
    // process installed ends the process only with its own flags.
    struct sigaction before = {};
    ::sigaction(signal, nullptr, &before);
    std::signal(signal, ignored ? SIG_IGN : SIG_DFL);
    if (!ignored && before.sa_handler != SIG_IGN) ::sigaction(signal, &before, nullptr);
    OutputFile file;
    const std::string rows(3 << 20, 'x');  // more than a block: written out before the signal
    const bool opened = file.open((folder / "out.txt").string());
    file.sputn(rows.data(), static_cast<std::streamsize>(rows.size()));
    ::raise(signal);
    ::_exit(opened && file.finish() ? 0 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

}  // namespace

// A run ended by a signal while it writes leaves no replacement behind, the
// old file keeps its name, and the process ends as the signal ends it. A
// signal the program was started to ignore (as nohup ignores SIGHUP) stays
// ignored: the run goes on and replaces the file.
TEST(RemovalOnSignal, ASignalDuringTheWriteRemovesTheReplacementUnlessIgnored) {
  const fs::path folder = fs::temp_directory_path() / ("datalog_removal_on_signal_" + std::to_string(::getpid()));
  for (const bool ignored : {false, true}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      const std::string label = std::string(strsignal(signal)) + (ignored ? ", ignored" : "");
      fs::remove_all(folder);
      fs::create_directory(folder);
      const int status = replace_with_signal(folder, signal, ignored);
      if (ignored) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label << ": " << status;
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << label << ": " << status;
      }
      EXPECT_EQ(read(folder / "out.txt"), ignored ? std::string(3 << 20, 'x') : "old") << label;
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << label;
    }
  }
  fs::remove_all(folder);
}
