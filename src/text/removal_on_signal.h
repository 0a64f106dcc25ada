// The file to remove when SIGINT, SIGTERM or SIGHUP ends the process, so that
// an interrupted run leaves no half-written file behind. The handler only
// unlinks a name prepared in advance (unlinkat is async-signal-safe) and then
// lets the signal end the process as it would have, with its usual status. One
// file at a time; a signal that the process was started to ignore stays
// ignored (as under nohup).
#pragma once

#include <signal.h>

namespace removal_on_signal {

// Removes `name` (at most 255 bytes) of the directory descriptor `directory`
// if one of the signals ends the process, until disarm() with the same
// arguments. Call it with the signals held (SignalsHeld), together with the
// step that creates the file.
void arm(int directory, const char* name);
// Forgets the file again, when it was the one armed.
void disarm(int directory, const char* name);

// Holds back the signals for the life of the value: a step that creates,
// renames or removes the file and arms or disarms its removal is not cut in
// two by them.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before;
};

}  // namespace removal_on_signal
