#include "text/line_reader.h"

#include <cerrno>
#include <cstring>

namespace {

// One read per megabyte keeps the system calls few, while the chunk still
// fits in the cache as its lines are cut.
constexpr size_t chunk_size = size_t{1} << 20;

// The first line break among the `size` bytes at `start`, or null.
const char* find_break(const char* start, size_t size) {
  return size == 0 ? nullptr : static_cast<const char*>(std::memchr(start, '\n', size));
}

}  // namespace

bool LineReader::open(const std::string& path) {
  close();
  errno = 0;
  file = std::fopen(path.c_str(), "r");
  owns_file = true;
  if (!file) reason = errno ? std::strerror(errno) : "cannot be read";
  return start("cannot be read");
}

bool LineReader::open_standard_input() {
  close();
  file = stdin;
  owns_file = false;
  return start("cannot be read");
}

// Reads the first chunk, past a byte-order mark; false (the reader closed)
// when the file did not open or its first read fails, as a directory's does.
bool LineReader::start(const char* fallback_reason) {
  chunk.resize(chunk_size);
  if (file && (fill(fallback_reason) || !broken)) {
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (std::string_view(chunk.data(), chunk_end).substr(0, 3) == byte_order_mark) chunk_start = 3;
    return true;
  }
  close();
  ended = true;
  return false;
}

void LineReader::close() {
  if (file && owns_file) std::fclose(file);
  file = nullptr;
  chunk_start = chunk_end = 0;
  ended = broken = false;
  number = 0;
}

std::string LineReader::next() { return std::string(next_view()); }

void LineReader::next_into(std::string& line) { line.assign(next_view()); }

std::string_view LineReader::next_view() {
  // The last line's view ends here: a line longer than a chunk gives back
  // its room, which would otherwise be held for the rest of the run.
  if (spill.capacity() > chunk_size) std::string().swap(spill);
  if (ended) return {};
  const char* start = chunk.data() + chunk_start;
  const char* stop = find_break(start, chunk_end - chunk_start);
  if (stop == nullptr) return gather_crossing_line();
  chunk_start = static_cast<size_t>(stop + 1 - chunk.data());
  return finish({start, stop});
}

// Reads the next chunk in place of the used one; true when it holds bytes.
// Bytes read before a failure are kept, so their lines are still returned.
bool LineReader::fill(const char* fallback_reason) {
  if (!file) return false;  // a closed reader reads as the end of a file
  errno = 0;
  chunk_start = 0;
  chunk_end = std::fread(chunk.data(), 1, chunk.size(), file);
  if (std::ferror(file)) {
    broken = true;
    reason = errno ? std::strerror(errno) : fallback_reason;
  }
  return chunk_end > 0;
}

// The rest of the chunk starts a line whose break lies in a later chunk, or
// that is the last line of the file; it is gathered in `spill`. A line cut
// short by a failed read is dropped, as it was never read whole.
std::string_view LineReader::gather_crossing_line() {
  spill.assign(chunk.data() + chunk_start, chunk_end - chunk_start);
  while (!broken && fill("read error")) {
    const char* start = chunk.data();
    const char* stop = find_break(start, chunk_end);
    if (stop != nullptr) {
      spill.append(start, stop);
      chunk_start = static_cast<size_t>(stop + 1 - start);
      return finish(spill);
    }
    spill.append(start, chunk_end);
  }
  ended = true;
  if (broken || spill.empty()) return {};
  return finish(spill);
}

// Counts the line and takes off the one carriage return a CRLF file leaves.
std::string_view LineReader::finish(std::string_view line) {
  ++number;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}
