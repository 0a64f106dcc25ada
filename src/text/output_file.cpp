#include "text/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
// The type of the /proc file system (PROC_SUPER_MAGIC).
constexpr long kProcFileSystem = 0x9fa0;
// A replacement is its owner's alone while it is written: a descriptor that
// another user opened on it then would read everything written after.
constexpr mode_t kWhileWritten = 0600;

// The directory part of `path`, with its final "/", or "" for a bare name.
std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The directory that holds the last name of `path`, as a name to open.
std::string holder_of(const std::string& path) {
  const std::string directory = directory_of(path);
  return directory.empty() ? "." : directory;
}

// Whether the system's rule for protected links lets this process follow
// the link `path` (whose own status is `link`): not in a sticky directory
// that anyone may write, unless the link is this user's or the directory
// owner's. Any other user could have made it there, to lead anywhere.
bool may_follow(const std::string& path, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat directory;
  if (::stat(holder_of(path).c_str(), &directory) != 0) return false;
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == directory.st_uid;
}

// The file that a chain of symbolic links from `path` ends at (a relative
// link counts from its own directory): the name a replacement must take, so
// that the links keep leading to it. `last_link` is the chain's last link,
// or stays empty. A link that may not be followed is a foreign_link; a chain
// too long or a link unreadable, a failure to create.
OutputFile::Failure follow_links(std::string path, std::string& file, std::string& last_link) {
  char text[4096];
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      file = path;
      return OutputFile::Failure::none;
    }
    if (!may_follow(path, status)) {
      errno = EACCES;
      return OutputFile::Failure::foreign_link;
    }
    const ssize_t size = ::readlink(path.c_str(), text, sizeof text);
    if (size < 0) return OutputFile::Failure::create;
    if (static_cast<size_t>(size) == sizeof text) {
      errno = ENAMETOOLONG;
      return OutputFile::Failure::create;
    }
    last_link = path;
    const std::string to(text, static_cast<size_t>(size));
    path = to[0] == '/' ? to : directory_of(path) + to;
  }
  errno = ELOOP;
  return OutputFile::Failure::create;
}

// Whether the link `path` is one of /proc's, such as /proc/self/fd/1, where
// /dev/stdout leads: its text may name no file ("pipe:[7]"), yet opening it
// opens what it stands for, and no user can make it lead elsewhere.
bool in_proc(const std::string& path) {
  struct statfs file_system;
  return ::statfs(holder_of(path).c_str(), &file_system) == 0 && file_system.f_type == kProcFileSystem;
}

// Whether this process may make a new file in `directory`.
bool may_create_in(const std::string& directory) {
  struct stat status;
  if (::stat(directory.c_str(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

// The permission bits that the umask leaves any new file.
unsigned new_file_permissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes the directory entries in `directory` durable. A directory that this
// user may write but not read cannot be opened to sync, and is left to the
// system.
bool sync_directory(const std::string& directory) {
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno == EACCES;
  const bool synced = ::fsync(descriptor) == 0;
  const int reason = errno;
  ::close(descriptor);
  errno = reason;
  return synced;
}

}  // namespace

OutputFile::OutputFile(size_t block_size) : block(block_size) { setp(block.data(), block.data() + block.size()); }

OutputFile::~OutputFile() {
  if (owns_fd && fd >= 0) ::close(fd);
  if (!replacement.empty()) ::unlink(replacement.c_str());
}

bool OutputFile::open(const std::string& path) {
  std::string last_link;
  const Failure walk = follow_links(path, target, last_link);
  if (walk != Failure::none) return fail(walk);
  struct stat status;
  if (::lstat(target.c_str(), &status) == 0) return open_existing(status);
  if (errno != ENOENT) return fail(Failure::create);
  if (!last_link.empty() && in_proc(last_link) && ::stat(last_link.c_str(), &status) == 0) {
    return open_directly(last_link, status, 0);
  }
  // No file yet: the new one is made as any new file, under the umask.
  return create_replacement(new_file_permissions(), Failure::create);
}

bool OutputFile::check(const std::string& path) {
  std::string file;
  std::string last_link;
  const Failure walk = follow_links(path, file, last_link);
  if (walk != Failure::none) return fail(walk);
  struct stat status;
  if (::lstat(file.c_str(), &status) == 0) return check_existing(file, status);
  if (errno != ENOENT) return fail(Failure::create);
  // A link of /proc's (/dev/stdout) is opened as what it stands for.
  if (!last_link.empty() && in_proc(last_link)) return true;
  return may_create_in(holder_of(file)) || fail(Failure::create);
}

// What open_existing would find of the file at the end of the links.
bool OutputFile::check_existing(const std::string& file, const struct stat& status) {
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return fail(Failure::create);
  }
  if (!S_ISREG(status.st_mode)) return true;
  if (::access(file.c_str(), W_OK) != 0) return fail(Failure::create);
  return may_create_in(holder_of(file)) || fail(Failure::make_replacement);
}

// The file at the end of the links, which is no link itself.
bool OutputFile::open_existing(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return open_directly(target, status, O_NOFOLLOW);
  // A file the user may not write stays as it is, though its directory
  // would let a replacement take its name.
  if (::access(target.c_str(), W_OK) != 0) return fail(Failure::create);
  return create_replacement(status.st_mode & 0777, Failure::make_replacement);
}

// A device or a FIFO takes the output as it comes; a directory takes none.
// `no_follow` keeps a link that took the place of a checked name since from
// being followed. A FIFO that no process reads fails to open at once rather
// than hanging the run; once open, writes wait for the reader again.
bool OutputFile::open_directly(const std::string& path, const struct stat& status, int no_follow) {
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return fail(Failure::create);
  }
  fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | no_follow);
  if (fd < 0) return fail(Failure::create);
  owns_fd = true;
  const int flags = ::fcntl(fd, F_GETFL);
  return (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) || fail(Failure::create);
}

// A new file beside the target, under a name no other file has, that gets
// `permissions` once written; when it cannot be made, `failure` is what
// failed.
bool OutputFile::create_replacement(unsigned bits, Failure failure) {
  permissions = bits;
  const size_t slash = target.rfind('/');
  const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
  // A name of its own per process and attempt; the old file's name, cut
  // short, tells a user whose output a replacement left by a killed run was.
  const std::string prefix =
      directory_of(target) + "." + base.substr(0, 100) + ".datalog-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Named before it is made: once it exists, the destructor removes it.
    replacement = prefix + std::to_string(attempt);
    fd = ::open(replacement.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kWhileWritten);
    if (fd >= 0) {
      owns_fd = true;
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
  return replacement.empty() || put_in_place();
}

// The whole replacement is on the disk before it takes the name, and the
// new name is on the disk before the run ends: after a crash the name holds
// the old file or the new one, never a file cut short or empty.
bool OutputFile::put_in_place() {
  if (::fchmod(fd, static_cast<mode_t>(permissions)) != 0 || ::fsync(fd) != 0) return fail(Failure::write);
  const int descriptor = fd;
  fd = -1;
  if (::close(descriptor) != 0) return fail(Failure::write);
  if (::rename(replacement.c_str(), target.c_str()) != 0) return fail(Failure::replace);
  replacement.clear();
  return sync_directory(holder_of(target)) || fail(Failure::write);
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
