// Which file a name or an open stream stands for: its device and inode. Two
// paths (through links, or a stream opened on one and a name given for the
// other) are the same file exactly when their identities are equal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The file that `path` names, symbolic links followed; nothing when it
// names none.
std::optional<FileIdentity> identity_of_path(const std::string& path);
// The file that an open stream reads or writes.
std::optional<FileIdentity> identity_of_stream(std::FILE* stream);
