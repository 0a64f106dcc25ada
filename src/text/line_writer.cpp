#include "text/line_writer.h"

#include <cstring>

bool LineWriter::forward(const char* text, std::streamsize count) { return sink.sputn(text, count) == count; }

std::streamsize LineWriter::xsputn(const char* text, std::streamsize count) {
  if (count <= 0) return 0;
  // Carriage returns are rare: find them with memchr instead of testing
  // every byte. The one before a line break gets a twin.
  if (last == '\r' && text[0] == '\n' && !forward("\r", 1)) return 0;
  const char* end = text + count;
  const char* done = text;
  for (const char* cr = text; (cr = static_cast<const char*>(std::memchr(cr, '\r', end - cr)));) {
    ++cr;
    if (cr == end || *cr != '\n') continue;
    if (!forward(done, cr - done) || !forward("\r", 1)) return 0;
    done = cr;
  }
  last = end[-1];
  return forward(done, end - done) ? count : 0;
}

LineWriter::int_type LineWriter::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

int LineWriter::sync() { return sink.pubsync(); }
