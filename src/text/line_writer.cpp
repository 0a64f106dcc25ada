#include "text/line_writer.h"

bool LineWriter::forward(const char* text, std::streamsize count) { return sink.sputn(text, count) == count; }

std::streamsize LineWriter::xsputn(const char* text, std::streamsize count) {
  std::streamsize done = 0;
  for (std::streamsize k = 0; k < count; ++k) {
    if (text[k] == '\n' && last == '\r') {
      if (!forward(text + done, k - done) || !forward("\r", 1)) return 0;
      done = k;
    }
    last = text[k];
  }
  return forward(text + done, count - done) ? count : 0;
}

LineWriter::int_type LineWriter::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

int LineWriter::sync() { return sink.pubsync(); }
