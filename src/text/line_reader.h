// Reads a text file one line at a time, the way every pass over the input
// does: a line loses its line break and one carriage return before it, and
// once the end is reached (or a read fails) every further read yields an empty
// line, so a loop that waits for an empty line also ends at the end. A UTF-8
// byte-order mark at the very start is no part of the first line. The file
// is read in large chunks; a line that crosses a chunk's end is gathered whole.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/file_identity.h"

class LineReader {
 public:
  LineReader() = default;
  ~LineReader() { close(); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the file; false when it cannot be opened or read, with the reason
  // in error().
  bool open(const std::string& path);
  // The same for standard input, which close() leaves open.
  bool open_standard_input();
  // Closes the file and forgets its state.
  void close();
  // The next line, or an empty line at the end of the file.
  std::string next();
  // The same, into `line`, reusing its storage.
  void next_into(std::string& line);
  // The same, as a view into the reader's storage, valid until the next read
  // or close.
  std::string_view next_view();
  // Whether a read has reached the end of the file (or failed).
  bool at_end() const { return ended; }
  // Whether a read failed before the end of the file.
  bool read_failed() const { return ended && broken; }
  // The number of the last line returned, counted from 1.
  int line_number() const { return number; }
  // The operating system's reason for the last failure.
  const std::string& error() const { return reason; }
  // The file being read; nothing once closed.
  std::optional<FileIdentity> identity() const { return file ? identity_of_stream(file) : std::nullopt; }

 private:
  bool start(const char* fallback_reason);
  bool fill(const char* fallback_reason);
  std::string_view gather_crossing_line();
  std::string_view finish(std::string_view line);

  std::FILE* file = nullptr;
  bool owns_file = false;
  std::vector<char> chunk;
  size_t chunk_start = 0;  // the unread bytes of the chunk are [start, end)
  size_t chunk_end = 0;
  std::string spill;  // a line that crosses a chunk's end, gathered whole
  bool ended = false;
  // A read has failed; the lines of the bytes read before it are still
  // returned, and the failure shows once they are used up.
  bool broken = false;
  int number = 0;
  std::string reason;
};
