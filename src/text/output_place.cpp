#include "text/output_place.h"

#include <fcntl.h>
#include <sys/statfs.h>

#include <cerrno>
#include <vector>

namespace {

// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
// The type of the /proc file system (PROC_SUPER_MAGIC).
constexpr long kProcFileSystem = 0x9fa0;
// The longest link text read; a longer one is refused.
constexpr size_t kMaxLinkText = 4096;

// Puts the names of `text` on `pending` (whose back is walked next) in front
// of those already there. Empty names and "." lead nowhere and are dropped,
// but a final "/" or "." keeps a "." last: the path then names a directory.
void push_names(const std::string& text, std::vector<std::string>& pending) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string name = text.substr(start, end - start);
    const bool last = end == text.size();
    if (last && (name.empty() || name == ".")) {
      names.push_back(".");
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    start = end + 1;
  }
  pending.insert(pending.end(), names.rbegin(), names.rend());
}

// Where a text that starts with "/" is walked from, or any other: the root
// or the working directory.
Descriptor start_of(const std::string& text) {
  return Descriptor(::open(text[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool may_follow(const Descriptor& directory, const struct stat& link) {
  struct stat holder;
  return ::fstat(directory.get(), &holder) == 0 && !planted_by_another_user(holder, link);
}

// The text of the link `name` in `directory`; false (with errno) when it
// cannot be read or is too long.
bool read_link(const Descriptor& directory, const std::string& name, std::string& text) {
  char bytes[kMaxLinkText];
  const ssize_t size = ::readlinkat(directory.get(), name.c_str(), bytes, sizeof bytes);
  if (size < 0) return false;
  if (static_cast<size_t>(size) == sizeof bytes || size == 0) {
    errno = size == 0 ? ENOENT : ENAMETOOLONG;
    return false;
  }
  text.assign(bytes, static_cast<size_t>(size));
  return true;
}

bool in_proc(const Descriptor& directory) {
  struct statfs file_system;
  return ::fstatfs(directory.get(), &file_system) == 0 && file_system.f_type == kProcFileSystem;
}

// Follows the link `name` of `directory`, whose own status is `link`: its
// names go in front of those pending, and a text from the root starts the
// walk there again. A final link in /proc is kept in `place`.
PlaceFailure follow(Descriptor& directory, const std::string& name, const struct stat& link,
                    std::vector<std::string>& pending, OutputPlace& place) {
  if (!may_follow(directory, link)) {
    errno = EACCES;
    return PlaceFailure::foreign_link;
  }
  std::string text;
  if (!read_link(directory, name, text)) return PlaceFailure::unresolved;
  if (pending.empty()) {
    const bool proc = in_proc(directory);
    place.proc_link_directory.reset(proc ? ::fcntl(directory.get(), F_DUPFD_CLOEXEC, 0) : -1);
    place.proc_link = proc ? name : std::string();
  }
  if (text[0] == '/') directory = start_of(text);
  if (!directory.valid()) return PlaceFailure::unresolved;
  push_names(text, pending);
  return PlaceFailure::none;
}

}  // namespace

bool planted_by_another_user(const struct stat& holder, const struct stat& file) {
  const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
  return shared && file.st_uid != ::geteuid() && file.st_uid != holder.st_uid;
}

PlaceFailure find_output_place(const std::string& path, OutputPlace& place) {
  if (path.empty()) {
    errno = ENOENT;
    return PlaceFailure::unresolved;
  }
  Descriptor directory = start_of(path);
  std::vector<std::string> pending;
  push_names(path, pending);
  for (int links = 0; directory.valid();) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    struct stat status;
    const bool exists = ::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && (errno != ENOENT || !pending.empty())) return PlaceFailure::unresolved;
    if (exists && S_ISLNK(status.st_mode)) {
      if (++links > kMaxLinks) {
        errno = ELOOP;
        return PlaceFailure::unresolved;
      }
      const PlaceFailure failure = follow(directory, name, status, pending, place);
      if (failure != PlaceFailure::none) return failure;
    } else if (pending.empty()) {
      place.directory = std::move(directory);
      place.name = name;
      place.exists = exists;
      if (exists) place.status = status;
      return PlaceFailure::none;
    } else {
      // O_NOFOLLOW: a link put in the name's place since it was looked at
      // is not followed but fails to open as a directory.
      directory.reset(::openat(directory.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
  }
  return PlaceFailure::unresolved;
}
