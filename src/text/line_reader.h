// Reads a text file one line at a time, the way every pass over the input
// does: a line loses its line break and one carriage return before it, and
// once the end is reached (or a read fails) every further read yields an empty
// line, so a loop that waits for an empty line also ends at the end.
#pragma once

#include <fstream>
#include <string>

class LineReader {
 public:
  // Opens the file; false when it cannot be opened or read, with the reason
  // in error().
  bool open(const std::string& path);
  // Closes the file and forgets its state.
  void close();
  // The next line, or an empty line at the end of the file.
  std::string next();
  // The same, into `line`, reusing its storage.
  void next_into(std::string& line);
  // Whether a read has reached the end of the file (or failed).
  bool at_end() const { return ended; }
  // Whether a read failed before the end of the file.
  bool read_failed() const { return failed; }
  // The number of the last line returned, counted from 1.
  int line_number() const { return number; }
  // The operating system's reason for the last failure.
  const std::string& error() const { return reason; }

 private:
  std::ifstream stream;
  bool ended = false;
  bool failed = false;
  int number = 0;
  std::string reason;
};
