#include "text/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
// The permissions of a file that replaces no other.
constexpr int kNewFile = -1;

// The directory part of `path`, with its final "/", or "" for a bare name.
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that a chain of symbolic links from `path` ends at (a relative
// link counts from its own directory): the name a replacement must take,
// so that the links keep leading to it. False when the chain is too long.
bool follow_links(std::string path, std::string& file) {
  char link[4096];
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat status;
    const ssize_t size = ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)
                             ? ::readlink(path.c_str(), link, sizeof link)
                             : -1;
    if (size < 0 || static_cast<size_t>(size) == sizeof link) {
      file = path;
      return true;
    }
    const std::string to(link, static_cast<size_t>(size));
    path = to[0] == '/' ? to : directory_of(path) + to;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

OutputFile::OutputFile(size_t block_size) : block(block_size) { setp(block.data(), block.data() + block.size()); }

OutputFile::~OutputFile() {
  if (owns_fd && fd >= 0) ::close(fd);
  if (!replacement.empty()) ::unlink(replacement.c_str());
}

bool OutputFile::open(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return open_directly(path, status);
  if (!follow_links(path, target)) return fail(Failure::create);
  if (::stat(target.c_str(), &status) != 0) {
    // No file yet: the new one is made as any new file, under the umask.
    return errno == ENOENT ? create_replacement(target, kNewFile, Failure::create) : fail(Failure::create);
  }
  // A file the user may not write stays as it is, though its directory
  // would let a replacement take its name.
  if (::access(target.c_str(), W_OK) != 0) return fail(Failure::create);
  return create_replacement(target, static_cast<int>(status.st_mode & 07777), Failure::make_replacement);
}

// A device or a FIFO takes the output as it comes; a directory takes none.
bool OutputFile::open_directly(const std::string& path, const struct stat& status) {
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return fail(Failure::create);
  }
  fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  owns_fd = true;
  return fd >= 0 || fail(Failure::create);
}

// A new file beside `name`, under a name no other file has, with
// `permissions`, or for kNewFile those the umask gives any new file; when it
// cannot be made, `failure` is what failed.
bool OutputFile::create_replacement(const std::string& name, int permissions, Failure failure) {
  const size_t slash = name.rfind('/');
  const std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  // A name of its own per process and attempt; the old file's name, cut
  // short, tells a user whose output a replacement left by a killed run was.
  const std::string prefix = directory_of(name) + "." + base.substr(0, 100) + ".datalog-" +
                             std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Named before it is made: once it exists, the destructor removes it.
    replacement = prefix + std::to_string(attempt);
    fd = ::open(replacement.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      owns_fd = true;
      if (permissions != kNewFile && ::fchmod(fd, static_cast<mode_t>(permissions)) != 0) return fail(failure);
      return true;
    }
    replacement.clear();
    if (errno != EEXIST) return fail(failure);
  }
  return fail(failure);
}

void OutputFile::attach(int descriptor) {
  fd = descriptor;
  owns_fd = false;
}

bool OutputFile::finish() {
  if (!write_block()) return false;
  if (replacement.empty()) return true;
  const int descriptor = fd;
  fd = -1;
  if (::close(descriptor) != 0) return fail(Failure::write);
  if (::rename(replacement.c_str(), target.c_str()) != 0) return fail(Failure::replace);
  replacement.clear();
  return true;
}

bool OutputFile::fail(Failure what) {
  if (failed == Failure::none) {
    failed = what;
    reason_code = errno;
    reason = std::strerror(reason_code);
  }
  return false;
}

bool OutputFile::write_through(const char* text, size_t size) {
  if (failed != Failure::none || fd < 0) return false;
  while (size > 0) {
    const ssize_t written = ::write(fd, text, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fail(Failure::write);
    text += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool OutputFile::write_block() {
  const size_t size = static_cast<size_t>(pptr() - pbase());
  setp(block.data(), block.data() + block.size());
  return size == 0 ? failed == Failure::none : write_through(block.data(), size);
}

OutputFile::int_type OutputFile::overflow(int_type c) {
  if (!write_block()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize OutputFile::xsputn(const char* text, std::streamsize count) {
  const auto size = static_cast<size_t>(count);
  if (size <= static_cast<size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(count));
    return count;
  }
  // A text larger than what the block has left goes out after the block,
  // copied no further.
  if (!write_block()) return 0;
  if (size < block.size()) return xsputn(text, count);
  return write_through(text, size) ? count : 0;
}

int OutputFile::sync() { return write_block() ? 0 : -1; }
