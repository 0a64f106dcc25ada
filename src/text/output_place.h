// Where a path for the output leads: the directory that holds the file it
// names, as a descriptor, and the file's name in it, which is no symbolic
// link. The path is walked one name at a time, as the system resolves it,
// through every symbolic link on the way (directories' included), except one
// that the system's rule for protected links would not follow, whether or
// not the kernel applies that rule. Later steps act on the descriptor, so
// that a name on the way that changes after the walk changes nothing.
#pragma once

#include <sys/stat.h>

#include <string>

#include "text/descriptor.h"

struct OutputPlace {
  Descriptor directory;  // holds `name`; opened for its path only (O_PATH)
  std::string name;      // the last name of the walk, no link
  bool exists = false;   // whether `name` names a file (then `status` is its own)
  struct stat status = {};
  // The link the walk last followed as its last name, when it is one of
  // /proc's, such as /proc/self/fd/1 where /dev/stdout leads: its text may
  // name no file ("pipe:[7]"), yet opening it opens what it stands for.
  Descriptor proc_link_directory;
  std::string proc_link;
};

// Why a walk stopped: a name on the way that is missing or unreadable, a
// chain of links too long (errno says which), or a link that may not be
// followed (errno is EACCES).
enum class PlaceFailure { none, unresolved, foreign_link };

// Walks `path` into `place`.
PlaceFailure find_output_place(const std::string& path, OutputPlace& place);

// Whether `file`, which the directory `holder` holds, belongs to neither this
// user nor the directory's owner while the directory is sticky and anyone
// may write it: any other user could have put it there. The system's rule
// for protected links follows no such link, and its rule for protected FIFOs
// opens no such FIFO to create it.
bool planted_by_another_user(const struct stat& holder, const struct stat& file);
