#include "text/line_reader.h"

#include <cerrno>
#include <cstring>

bool LineReader::open(const std::string& path) {
  close();
  errno = 0;
  stream.open(path, std::ios::in);
  if (stream.is_open()) stream.peek();  // a directory opens, but its first read fails
  if (stream.is_open() && !stream.bad()) return true;
  reason = errno ? std::strerror(errno) : "cannot be read";
  close();
  ended = true;
  return false;
}

void LineReader::close() {
  if (stream.is_open()) stream.close();
  stream.clear();
  ended = failed = false;
  number = 0;
}

std::string LineReader::next() {
  std::string line;
  next_into(line);
  return line;
}

void LineReader::next_into(std::string& line) {
  line.clear();
  if (ended) return;
  errno = 0;
  if (!std::getline(stream, line)) {
    ended = true;
    failed = stream.bad();
    if (failed) reason = errno ? std::strerror(errno) : "read error";
    line.clear();
    return;
  }
  ++number;
  if (stream.eof()) ended = true;
  if (!line.empty() && line.back() == '\r') line.pop_back();
}
