// Writes text so that LineReader reads back exactly the lines written. The
// reader takes one carriage return off the end of every line, so a line whose
// own text ends in one ("a\r", from "a\r\r\n" in a file) is written with one
// more; nothing else changes.
#pragma once

#include <streambuf>

class LineWriter : public std::streambuf {
 public:
  // Passes everything written on to `sink`, which must outlive the writer.
  explicit LineWriter(std::streambuf& sink) : sink(sink) {}

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool forward(const char* text, std::streamsize count);

  std::streambuf& sink;
  char last = '\0';
};
