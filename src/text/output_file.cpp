#include "text/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "text/output_place.h"
#include "text/removal_on_signal.h"

namespace {

// A replacement is its owner's alone while it is written: a descriptor that
// another user opened on it then would read everything written after.
constexpr mode_t kWhileWritten = 0600;
// How many names a replacement tries before the run gives up, as mkstemp
// does: with a random suffix, only a file already planted under each of
// them could make every attempt fail.
constexpr int kNameAttempts = 100;
// The letters of a replacement's random suffix, 62 to the power of its length
// names to guess.
constexpr char kSuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kSuffixLength = 12;

// A suffix that no other user can foresee, so that none can put a file or a
// link under the replacement's name before it is made.
std::string random_suffix() {
  static std::random_device source;
  std::uniform_int_distribution<size_t> letter(0, sizeof kSuffixLetters - 2);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kSuffixLetters[letter(source)];
  return suffix;
}

// Whether this process may add a file to `directory`.
bool may_add_file(const Descriptor& directory) { return ::faccessat(directory.get(), ".", W_OK | X_OK, 0) == 0; }

// The permission bits that the umask leaves any new file.
unsigned new_file_permissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes the directory entries of `directory` durable. A directory that this
// user may write but not read cannot be opened to sync, and is left to the
// system.
bool sync_directory(const Descriptor& directory) {
  const Descriptor readable(::openat(directory.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable.valid()) return errno == EACCES;
  return ::fsync(readable.get()) == 0;
}

}  // namespace

OutputFile::OutputFile(size_t block_size) : block(block_size) { setp(block.data(), block.data() + block.size()); }

OutputFile::~OutputFile() {
  if (owns_fd && fd >= 0) ::close(fd);
  remove_replacement();
}

bool OutputFile::open(const std::string& path) {
  OutputPlace place;
  if (!reach_place(path, place)) return false;
  directory = std::move(place.directory);
  target = place.name;
  if (place.exists) return open_existing(place.status);
  if (place.proc_link_directory.valid()) return open_proc_link(place);
  // No file yet: the new one is made as any new file, under the umask.
  return create_replacement(new_file_permissions(), Failure::create);
}

bool OutputFile::check(const std::string& path) {
  OutputPlace place;
  if (!reach_place(path, place)) return false;
  if (place.exists) return check_existing(place);
  // A link of /proc's (/dev/stdout) is opened as what it stands for.
  if (place.proc_link_directory.valid()) return true;
  return may_add_file(place.directory) || fail(Failure::create);
}

bool OutputFile::reach_place(const std::string& path, OutputPlace& place) {
  const PlaceFailure walk = find_output_place(path, place);
  if (walk == PlaceFailure::foreign_link) return fail(Failure::foreign_link);
  if (walk != PlaceFailure::none) return fail(Failure::create);
  return true;
}

// A directory never takes the output; a device or a FIFO does, unless
// another user may have put it there to read the output.
bool OutputFile::may_take_existing(int holder_directory, const struct stat& status) {
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return fail(Failure::create);
  }
  if (S_ISREG(status.st_mode)) return true;
  struct stat holder;
  if (::fstat(holder_directory, &holder) != 0) return fail(Failure::create);
  if (!planted_by_another_user(holder, status)) return true;
  errno = EACCES;
  return fail(Failure::foreign_file);
}

// What open_existing would find of the file at the end of the links.
bool OutputFile::check_existing(const OutputPlace& place) {
  if (!may_take_existing(place.directory.get(), place.status)) return false;
  if (!S_ISREG(place.status.st_mode)) return true;
  if (::faccessat(place.directory.get(), place.name.c_str(), W_OK, 0) != 0) return fail(Failure::create);
  return may_add_file(place.directory) || fail(Failure::make_replacement);
}

// The file at the end of the links, which is no link itself.
bool OutputFile::open_existing(const struct stat& status) {
  if (!may_take_existing(directory.get(), status)) return false;
  if (!S_ISREG(status.st_mode)) return open_checked(status);
  // A file the user may not write stays as it is, though its directory
  // would let a replacement take its name.
  if (::faccessat(directory.get(), target.c_str(), W_OK, 0) != 0) return fail(Failure::create);
  return create_replacement(status.st_mode & 0777, Failure::make_replacement);
}

// A device or a FIFO takes the output as it comes. It is opened without
// O_TRUNC (which it does not need) and must be the file that was looked at:
// a file put in its place since is neither cut short nor written.
bool OutputFile::open_checked(const struct stat& status) {
  if (!take_descriptor(::openat(directory.get(), target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW))) {
    return false;
  }
  struct stat opened;
  if (::fstat(fd, &opened) == 0 && opened.st_dev == status.st_dev && opened.st_ino == status.st_ino) return true;
  ::close(fd);
  fd = -1;
  errno = EAGAIN;
  return fail(Failure::create);
}

// A /proc link whose text names no file is opened as the link itself, which
// no user can make lead elsewhere.
bool OutputFile::open_proc_link(const OutputPlace& place) {
  const int link_directory = place.proc_link_directory.get();
  struct stat status;
  if (::fstatat(link_directory, place.proc_link.c_str(), &status, 0) != 0) return fail(Failure::create);
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return fail(Failure::create);
  }
  return take_descriptor(
      ::openat(link_directory, place.proc_link.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK));
}

// Keeps a descriptor opened with O_NONBLOCK, so that a FIFO that no process
// reads failed to open at once rather than hanging the run; once open,
// writes wait for the reader again.
bool OutputFile::take_descriptor(int opened) {
  if (opened < 0) return fail(Failure::create);
  fd = opened;
  owns_fd = true;
  const int flags = ::fcntl(fd, F_GETFL);
  return (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) || fail(Failure::create);
}

// A new file beside the target, under a name no other file has, that gets
// `permissions` once written; when it cannot be made, `failure` is what
// failed. The old file's name, cut short, tells a user whose output a
// replacement left by a killed run was.
bool OutputFile::create_replacement(unsigned bits, Failure failure) {
  permissions = bits;
  // Appended, not added to a literal: g++ 12 warns of a false overlap there.
  std::string prefix = ".";
  prefix += target.substr(0, 100);
  prefix += ".datalog-";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = prefix + random_suffix();
    // Made and marked for removal at once: a signal in between would leave it.
    removal_on_signal::SignalsHeld held;
    fd = ::openat(directory.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kWhileWritten);
    if (fd >= 0) {
      owns_fd = true;
      replacement = name;
      removal_on_signal::arm(directory.get(), replacement.c_str());
      return true;
    }
    if (errno != EEXIST) return fail(failure);
  }
  return fail(failure);
}

void OutputFile::remove_replacement() {
  if (replacement.empty()) return;
  removal_on_signal::SignalsHeld held;
  ::unlinkat(directory.get(), replacement.c_str(), 0);
  removal_on_signal::disarm(directory.get(), replacement.c_str());
  replacement.clear();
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
  {
    removal_on_signal::SignalsHeld held;
    if (::renameat(directory.get(), replacement.c_str(), directory.get(), target.c_str()) != 0) {
      return fail(Failure::replace);
    }
    removal_on_signal::disarm(directory.get(), replacement.c_str());
    replacement.clear();
  }
  return sync_directory(directory) || fail(Failure::write);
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
  if (before_write && size > 0) before_write({text, size});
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
