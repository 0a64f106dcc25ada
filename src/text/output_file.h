// A file written through a descriptor, as a stream buffer with one large
// block. A regular file, or a name no file has yet, is written to a new file
// in the same directory, under a name no one can guess, that takes the name
// only when finish() succeeds: the name always holds either the old file or
// the whole new one, even after a crash, and a replacement that is never
// finished is removed, also when SIGINT, SIGTERM or SIGHUP ends the run. Until
// then the new file is readable by its owner alone. Anything else (a device,
// a FIFO, an open descriptor such as standard output) is written directly.
// The first failure stops every later write and is kept with its reason.
#pragma once

#include <cerrno>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "text/descriptor.h"

struct stat;
struct OutputPlace;

class OutputFile : public std::streambuf {
 public:
  // What failed first: creating the output, following a symbolic link that
  // another user could point anywhere, opening a FIFO or device that another
  // user could have put in the output's place, making the new file that is
  // to replace an existing one, writing, or giving the new file the name.
  enum class Failure { none, create, foreign_link, foreign_file, make_replacement, write, replace };

  // Writes in blocks of `block_size` bytes.
  explicit OutputFile(size_t block_size = size_t{1} << 20);
  // Removes a replacement that was not finished; closes what open() opened.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the output named `path`; false when it cannot be created. A
  // symbolic link stays as it is: the file it leads to is the one replaced.
  // A link anywhere on the path is followed only where the system's rule for
  // protected links would follow it, and a FIFO or device is opened only
  // where its rule for protected FIFOs would open it: neither when it lies
  // in a sticky directory that anyone may write and belongs to neither this
  // user nor the directory's owner.
  bool open(const std::string& path);
  // Checks, creating and opening nothing, that open(path) would find a name
  // it may create or a file it may replace, by the same rules; false, with
  // the failure kept, when it would not. A device or a FIFO passes: opening
  // one would be seen by its other end, so only writing it tells.
  bool check(const std::string& path);
  // Writes to the open descriptor `fd`, which stays open.
  void attach(int fd);
  // Calls `hook` with the bytes of each write just before it is made, so
  // that another writer to the same terminal can make room for them.
  void before_each_write(std::function<void(std::string_view)> hook) { before_write = std::move(hook); }
  // Writes out the block and, for a replacement, gives it its permission
  // bits (a replaced file's, without setuid and setgid; else those the umask
  // leaves a new file), syncs it to the disk, gives it the name and syncs
  // the directory; false when any write or this step failed.
  bool finish();

  Failure failure() const { return failed; }
  // The operating system's reason for the failure.
  const std::string& error() const { return reason; }
  // Whether the failure was a pipe whose reader had closed it.
  bool reader_closed() const { return reason_code == EPIPE; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Walks OUTPUT's path to its place; a failure is recorded.
  bool reach_place(const std::string& path, OutputPlace& place);
  bool may_take_existing(int holder_directory, const struct stat& status);
  bool open_existing(const struct stat& status);
  bool check_existing(const OutputPlace& place);
  bool open_checked(const struct stat& status);
  bool open_proc_link(const OutputPlace& place);
  bool take_descriptor(int opened);
  bool create_replacement(unsigned bits, Failure failure);
  bool put_in_place();
  void remove_replacement();
  bool write_through(const char* text, size_t size);
  bool write_block();
  bool fail(Failure what);

  int fd = -1;
  bool owns_fd = false;
  Descriptor directory;      // holds the target and its replacement
  std::string target;        // the name in `directory` a replacement takes
  std::string replacement;   // the new file's name there until it takes the target's
  unsigned permissions = 0;  // what the replacement gets once written
  std::vector<char> block;
  Failure failed = Failure::none;
  std::string reason;
  int reason_code = 0;
  std::function<void(std::string_view)> before_write;
};
