// The progress line of a long run: one status line on a terminal, rewritten
// in place ("\r", the text, then an erase to the line's end), first drawn
// once the run has worked for a while and then at most a few times a
// second. It tells the phase of the run and how much of it is done. Whoever
// writes to the same terminal clears it first, so that the screen ends as if
// it had never been there. Off (the default), every call returns at once.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

class ProgressLine {
 public:
  // Milliseconds from any fixed start.
  using Clock = std::function<int64_t()>;
  // What the amount done counts: "1 row", "2 rows".
  struct Unit {
    const char* one = nullptr;
    const char* many = nullptr;
  };
  // What the run is doing: "evaluating rule" 3 of 10, of line 5, with
  // {"row", "rows"} done; a zero or null part is left out.
  struct Phase {
    const char* name = "";
    int64_t step = 0;
    int64_t steps = 0;
    int line = 0;
    Unit unit = {};
  };

  ProgressLine() = default;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Draws on `out` once `delay_ms` have passed since now, then at most
  // every `interval_ms`; the clock is the steady clock when not given.
  void enable(std::ostream& out, Clock clock = {}, int64_t delay_ms = 2000, int64_t interval_ms = 250);
  bool enabled() const { return out != nullptr; }
  // Starts a phase; its amount done starts at 0.
  void phase(const Phase& next) {
    if (!out) return;
    current = next;
    done = 0;
    tick();
  }
  // Adds to the amount done; looks at the clock only now and then, so that
  // a call per row costs next to nothing.
  void advance(int64_t amount = 1) {
    if (!out) return;
    done += amount;
    if (--countdown <= 0) tick();
  }
  // Erases the line if it is drawn; called before anything else is written
  // to the terminal, and at the end.
  void clear();
  // Whether the other writer to the terminal has left its cursor at the
  // start of a line: only then may the line be drawn there.
  void set_at_line_start(bool at_start) { at_line_start = at_start; }

 private:
  void tick();
  std::string text(int64_t now) const;

  std::ostream* out = nullptr;
  Clock clock;
  int64_t start = 0;
  int64_t delay = 0;
  int64_t interval = 0;
  int64_t last_drawn = 0;
  int64_t countdown = 0;
  Phase current;
  int64_t done = 0;
  bool drawn = false;
  bool at_line_start = true;
};
