/*
 * Asks the system for the status of a path or an open stream and keeps only the device and inode;
 * a failed call gives nothing, not a zeroed identity.
 */
#include "text/file_identity.h"

#include <sys/stat.h>

namespace {

FileIdentity identity_of(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileIdentity> identity_of_path(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identity_of(status);
}

std::optional<FileIdentity> identity_of_stream(std::FILE* stream) {
  struct stat status;
  if (::fstat(::fileno(stream), &status) != 0) return std::nullopt;
  return identity_of(status);
}
