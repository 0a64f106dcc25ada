#include "text/removal_on_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace removal_on_signal {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A name in a directory is at most 255 bytes (NAME_MAX).
constexpr size_t kNameSize = 256;

// What the handler reads: prepared before `armed` is set, with the signals
// held, so that the handler never sees them half written.
volatile sig_atomic_t armed = 0;
int armed_directory = -1;
char armed_name[kNameSize];

sigset_t the_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kSignals) sigaddset(&set, signal);
  return set;
}

// SA_RESETHAND gives the signal its default action back on the way in; the
// signal raised again waits until the handler returns and then ends the
// process as it would have without the handler.
extern "C" void remove_and_end(int signal) {
  if (armed) ::unlinkat(armed_directory, armed_name, 0);
  ::raise(signal);
}

// Installs the handler for each signal that still has its default action.
void install_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  action.sa_handler = remove_and_end;
  action.sa_mask = the_signals();
  action.sa_flags = SA_RESETHAND;
  for (const int signal : kSignals) {
    struct sigaction current;
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        (current.sa_flags & SA_SIGINFO) == 0) {
      ::sigaction(signal, &action, nullptr);
    }
  }
}

}  // namespace

void arm(int directory, const char* name) {
  if (std::strlen(name) >= kNameSize) return;
  install_once();
  armed = 0;
  armed_directory = directory;
  std::strcpy(armed_name, name);
  armed = 1;
}

void disarm(int directory, const char* name) {
  if (armed && armed_directory == directory && std::strcmp(armed_name, name) == 0) armed = 0;
}

SignalsHeld::SignalsHeld() {
  const sigset_t held = the_signals();
  ::sigprocmask(SIG_BLOCK, &held, &before);
}

SignalsHeld::~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before, nullptr); }

}  // namespace removal_on_signal
