#include "text/progress_line.h"

#include <chrono>

namespace {

// Calls to advance() between two looks at the clock.
constexpr int64_t kStride = 4096;
// The line stays narrower than the narrowest usual terminal, so that it
// never wraps: "\r" could not take back a wrapped line.
constexpr size_t kWidth = 79;
// Erases from the cursor to the line's end.
constexpr char kEraseToEnd[] = "\x1b[K";

int64_t steady_milliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

}  // namespace

void ProgressLine::enable(std::ostream& stream, Clock given, int64_t delay_ms, int64_t interval_ms) {
  out = &stream;
  clock = given ? std::move(given) : Clock(steady_milliseconds);
  start = clock();
  delay = delay_ms;
  interval = interval_ms;
}

void ProgressLine::clear() {
  if (!drawn) return;
  *out << '\r' << kEraseToEnd << std::flush;
  drawn = false;
}

void ProgressLine::tick() {
  countdown = kStride;
  if (!at_line_start) return;
  const int64_t now = clock();
  if (now - start < delay || (drawn && now - last_drawn < interval)) return;
  last_drawn = now;
  *out << '\r' << text(now) << kEraseToEnd << std::flush;
  drawn = true;
}

// "datalog: evaluating rule 3 of 10 (line 5): 120 rows, 12 s".
std::string ProgressLine::text(int64_t now) const {
  std::string line = "datalog: ";
  line += current.name;
  if (current.step > 0) line += ' ' + std::to_string(current.step);
  if (current.steps > 0) line += " of " + std::to_string(current.steps);
  if (current.line > 0) line += " (line " + std::to_string(current.line) + ')';
  if (current.unit.many) line += ": " + std::to_string(done) + ' ' + (done == 1 ? current.unit.one : current.unit.many);
  line += ", " + std::to_string((now - start) / 1000) + " s";
  if (line.size() > kWidth) line.resize(kWidth);
  return line;
}
