#include "text/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, removed with everything in it.
struct Folder {
  // The name depends on the process alone, so only one Folder may exist at a time: a second one
  // would empty the directory of the first.
  fs::path path = fs::temp_directory_path() / ("datalog_output_file_" + std::to_string(::getpid()));
  Folder() {
    fs::remove_all(path);
    fs::create_directory(path);
  }
  ~Folder() { fs::remove_all(path); }
  std::string at(const std::string& name) const { return (path / name).string(); }
  // The names in the folder, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }
};

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened reads as "", so a missing file and an empty one look the same here.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The ASSERT needs a function returning void, and its failure leaves only this helper, not the
// test that called it.
void put(OutputFile& file, const std::string& bytes) {
  ASSERT_EQ(file.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size())),
            static_cast<std::streamsize>(bytes.size()));
}

mode_t mode_of(const std::string& path) {
  // lstat looks at a link itself and not at its target. The mask keeps setuid, setgid and sticky
  // along with the nine permission bits; 0 also stands for a failed look-up.
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// What each fsync of a watched run synced, and what the output's name held
// at that moment.
struct SyncLog {
  std::string watched;  // the output's name; empty: nothing is logged
  std::vector<std::string> entries;
};
// It is global because fsync has a fixed signature and no other way to reach a test's data.
SyncLog sync_log;

// The user nobody, whom a test needs as "another user" (only root can make
// a link owned by another user).
constexpr uid_t kNobody = 65534;

// A directory "shared" that holds a file of some user's: where the system's
// rules for protected links and FIFOs let another user's file be used.
struct SharedDirectoryCase {
  const char* name;
  mode_t directory_mode;
  uid_t directory_owner, file_owner;
  bool allowed;
};
constexpr SharedDirectoryCase kSharedDirectoryCases[] = {
    {"another user's, in a shared sticky directory", 01777, 0, kNobody, false},
    {"another user's, in a sticky directory only its owner writes", 01755, 0, kNobody, true},
    {"another user's, in a shared directory that is not sticky", 0777, 0, kNobody, true},
    {"the directory owner's, in a shared sticky directory", 01777, kNobody, kNobody, true},
    {"the user's own, in a shared sticky directory", 01777, kNobody, 0, true},
};

// Makes folder/shared as `c` says, and in it, with `make`, the file
// folder/shared/out.txt, which is then given to c.file_owner.
template <typename Make>
void make_shared_directory(const Folder& folder, const SharedDirectoryCase& c, Make make) {
  fs::create_directory(folder.path / "shared");
  make();
  ASSERT_EQ(::lchown(folder.at("shared/out.txt").c_str(), c.file_owner, c.file_owner), 0);
  ASSERT_EQ(::chown(folder.at("shared").c_str(), c.directory_owner, c.directory_owner), 0);
  ASSERT_EQ(::chmod(folder.at("shared").c_str(), c.directory_mode), 0);
}

// The names of new files that openat refuses as if they existed, while
// `refused_names` is above 0, and the names it was asked for.
int refused_names = 0;
std::vector<std::string> asked_names;

}  // namespace

// Every fsync of the test binary passes here on its way to the system, so
// that a test sees the order of the syncs and the rename.
extern "C" int fsync(int fd) {
  if (!sync_log.watched.empty()) {
    struct stat status;
    const bool directory = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    // Reading the watched name at this moment shows whether the rename has happened yet: it holds
    // the old text before it and the new text after.
    sync_log.entries.push_back(std::string(directory ? "directory" : "file") + ", the name holding " +
                               read(sync_log.watched));
  }
  // The system call is made directly, since calling fsync by name would come back into this
  // function.
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

// Every openat of the test binary passes here too, so that a test can plant
// a file under each name a replacement tries, whatever the names are.
extern "C" int openat(int directory, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(rest, unsigned)) : 0;
  va_end(rest);
  if ((flags & O_EXCL) != 0 && std::strstr(path, ".datalog-") != nullptr) {
    asked_names.push_back(path);
    if (refused_names > 0) {
      --refused_names;
      errno = EEXIST;
      return -1;
    }
  }
  return static_cast<int>(::syscall(SYS_openat, directory, path, flags, mode));
}

TEST(OutputFile, TheOldFileStaysUntilTheNewOneIsFinished) {
  Folder folder;
  const std::string path = folder.at("out.txt");
  write(path, "old");
  {
    OutputFile file;
    ASSERT_TRUE(file.open(path));
    put(file, "new contents");
    // The sync pushes the buffered bytes out to the replacement, so the next check shows that even
    // written data stays away from the target's name.
    file.pubsync();
    EXPECT_EQ(read(path), "old");
    EXPECT_EQ(folder.names().size(), 2u);  // the old file and its replacement
    ASSERT_TRUE(file.finish());
  }
  EXPECT_EQ(read(path), "new contents");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.txt"});
}

TEST(OutputFile, AnUnfinishedReplacementIsRemoved) {
  Folder folder;
  const std::string path = folder.at("out.txt");
  write(path, "old");
  {
    OutputFile file;
    ASSERT_TRUE(file.open(path));
    // The destructor runs without finish, and has to remove a replacement that already holds data
    // on disk.
    put(file, std::string(3 << 20, 'x'));  // larger than a block: written out already
  }
  EXPECT_EQ(read(path), "old");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.txt"});
}

TEST(OutputFile, ANewFileIsCreatedOnlyWhenFinished) {
  Folder folder;
  const std::string path = folder.at("new.txt");
  OutputFile file;
  ASSERT_TRUE(file.open(path));
  put(file, "rows");
  EXPECT_FALSE(fs::exists(path));
  ASSERT_TRUE(file.finish());
  EXPECT_EQ(read(path), "rows");
}

TEST(OutputFile, TheReplacementKeepsThePermissionBitsButSetuidAndSetgid) {
  Folder folder;
  const std::string path = folder.at("out.txt");
  // 04755 loses setuid, 02755 loses setgid and 06775 loses both. The sticky bit goes too: 01644
  // becomes 0644.
  const struct {
    mode_t old_mode, new_mode;
  } cases[] = {{0600, 0600},  {0640, 0640},  {0666, 0666},  {0755, 0755},
               {04755, 0755}, {02755, 0755}, {06775, 0775}, {01644, 0644}};
  for (const auto& c : cases) {
    write(path, "old");
    // The mode is set after the write because writing to a file can clear its setuid and setgid
    // bits.
    ASSERT_EQ(::chmod(path.c_str(), c.old_mode), 0);
    OutputFile file;
    ASSERT_TRUE(file.open(path));
    put(file, "new");
    ASSERT_TRUE(file.finish());
    EXPECT_EQ(mode_of(path), c.new_mode) << std::oct << c.old_mode;
  }
}

// Another user who opens the new file while it is written keeps reading it
// through that descriptor, whatever its bits are later: so only its owner
// may open it until it is whole.
TEST(OutputFile, TheNewFileIsTheOwnersAloneUntilItIsWritten) {
  Folder folder;
  const std::string path = folder.at("out.txt");
  // A fixed umask makes the mode of a brand-new file predictable: 0666 without 022 is 0644, the
  // value expected below when there was no old file.
  const mode_t umask_before = ::umask(022);
  for (const mode_t old_mode : {0644, 0666, 0755, 04755, 0}) {  // 0: no file yet
    fs::remove(path);
    if (old_mode != 0) {
      write(path, "old");
      ASSERT_EQ(::chmod(path.c_str(), old_mode), 0);
    }
    OutputFile file;
    ASSERT_TRUE(file.open(path));
    put(file, "secret");
    file.pubsync();
    const std::vector<std::string> names = folder.names();
    // The replacement is recognised by ".datalog-" in its name; the target "out.txt" does not
    // contain it.
    const auto replacement = std::find_if(names.begin(), names.end(), [](const std::string& name) {
      return name.find(".datalog-") != std::string::npos;
    });
    ASSERT_NE(replacement, names.end());
    EXPECT_EQ(mode_of(folder.at(*replacement)), 0600u) << std::oct << old_mode;
    ASSERT_TRUE(file.finish());
    // An old mode is carried over without its special bits, so 04755 ends as 0755, while the file
    // was 0600 until finish.
    EXPECT_EQ(mode_of(path), old_mode == 0 ? 0644u : old_mode & 0777) << std::oct << old_mode;
  }
  ::umask(umask_before);
}

TEST(OutputFile, TheNewFileIsSyncedBeforeItTakesTheNameAndTheDirectoryAfter) {
  Folder folder;
  const std::string path = folder.at("out.txt");
  write(path, "old");
  sync_log = {path, {}};
  OutputFile file;
  ASSERT_TRUE(file.open(path));
  put(file, "new");
  const bool finished = file.finish();
  // The log is copied and switched off before the result is asserted, so a failed finish does not
  // leave later tests being logged.
  const std::vector<std::string> entries = sync_log.entries;
  sync_log = {};
  ASSERT_TRUE(finished);
  // The data must be on disk before the rename, or a crash could leave the name on an incomplete
  // file; the directory is synced afterwards because the rename itself is an entry in it.
  EXPECT_EQ(entries, (std::vector<std::string>{"file, the name holding old", "directory, the name holding new"}));
}

TEST(OutputFile, AChainOfLinksKeepsLeadingToTheReplacedFile) {
  Folder folder;
  fs::create_directory(folder.path / "sub");
  write(folder.at("sub/real.txt"), "old");
  // The target "real.txt" has to be looked up in sub, where the link lies, and not in the current
  // directory. The new file must replace sub/real.txt and leave both links as they are.
  fs::create_symlink("real.txt", folder.path / "sub/first");           // relative to its own directory
  fs::create_symlink(folder.at("sub/first"), folder.path / "second");  // absolute
  OutputFile file;
  ASSERT_TRUE(file.open(folder.at("second")));
  put(file, "new");
  ASSERT_TRUE(file.finish());
  EXPECT_TRUE(fs::is_symlink(folder.path / "second"));
  EXPECT_TRUE(fs::is_symlink(folder.path / "sub/first"));
  EXPECT_EQ(read(folder.at("sub/real.txt")), "new");
}

TEST(OutputFile, ALinkToNoFileGetsItsFileCreated) {
  Folder folder;
  // The link is dangling: open must work out the name it leads to and create target.txt there, not
  // put a file in the link's place.
  fs::create_symlink("target.txt", folder.path / "link");
  OutputFile file;
  ASSERT_TRUE(file.open(folder.at("link")));
  put(file, "new");
  ASSERT_TRUE(file.finish());
  EXPECT_TRUE(fs::is_symlink(folder.path / "link"));
  EXPECT_EQ(read(folder.at("target.txt")), "new");
}

TEST(OutputFile, ALinkCycleADirectoryOrAMissingDirectoryCannotBeCreated) {
  Folder folder;
  fs::create_symlink("b", folder.path / "a");
  fs::create_symlink("a", folder.path / "b");
  const std::pair<std::string, int> cases[] = {
      {folder.at("a"), ELOOP},
      {folder.path.string(), EISDIR},
      {folder.at("nodir/out.txt"), ENOENT},
  };
  for (const auto& [path, error] : cases) {
    OutputFile file;
    EXPECT_FALSE(file.open(path)) << path;
    EXPECT_EQ(file.failure(), OutputFile::Failure::create) << path;
    EXPECT_EQ(file.error(), std::strerror(error)) << path;
  }
}

// The check before the work finds what open() would find, and makes nothing.
TEST(OutputFile, TheCheckAgreesWithOpenAndCreatesNothing) {
  Folder folder;
  write(folder.at("file"), "old");
  fs::create_directory(folder.at("dir"));
  fs::create_symlink("loop2", folder.at("loop1"));
  fs::create_symlink("loop1", folder.at("loop2"));
  fs::create_symlink("nothing_yet", folder.at("dangling"));
  fs::create_directory(folder.at("ro"));
  write(folder.at("ro/file"), "old");
  std::vector<std::string> paths = {folder.at("new"),       folder.at("file"),     folder.at("dir"),
                                    folder.at("nodir/out"), folder.at("file/out"), folder.at("loop1"),
                                    folder.at("dangling"),  folder.at("ro/new"),   "/dev/null"};
  // Root may write anything, so only another user meets the permissions.
  if (::geteuid() != 0) {
    fs::permissions(folder.at("ro/file"), fs::perms::owner_read);
    fs::permissions(folder.at("ro"), fs::perms::owner_read | fs::perms::owner_exec);
    paths.push_back(folder.at("ro/file"));
    write(folder.at("kept"), "old");
    fs::permissions(folder.at("kept"), fs::perms::owner_read);
    paths.push_back(folder.at("kept"));
  }
  const std::vector<std::string> before = folder.names();
  for (const std::string& path : paths) {
    OutputFile checked(0);
    const bool may = checked.check(path);
    EXPECT_EQ(folder.names(), before) << path;
    OutputFile opened;
    EXPECT_EQ(may, opened.open(path)) << path;
    EXPECT_EQ(checked.failure(), opened.failure()) << path;
    EXPECT_EQ(checked.error(), opened.error()) << path;
  }
  fs::permissions(folder.at("ro"), fs::perms::owner_all);
}

// Opening a FIFO would be seen by its reader, so the check leaves it alone.
TEST(OutputFile, TheCheckLeavesAFifoUnopened) {
  Folder folder;
  ASSERT_EQ(::mkfifo(folder.at("fifo").c_str(), 0600), 0);
  OutputFile checked(0);
  EXPECT_TRUE(checked.check(folder.at("fifo")));
  OutputFile opened;
  EXPECT_FALSE(opened.open(folder.at("fifo")));  // no reader: opening fails at once
}

TEST(OutputFile, DevicesAreWrittenDirectly) {
  OutputFile null_device;
  ASSERT_TRUE(null_device.open("/dev/null"));
  put(null_device, "anything");
  EXPECT_TRUE(null_device.finish());
  OutputFile full_device;
  // /dev/full can be opened, but each write to it fails with ENOSPC. The few bytes put here fit in
  // the buffer, so the error shows only in finish.
  ASSERT_TRUE(full_device.open("/dev/full"));
  put(full_device, "anything");
  EXPECT_FALSE(full_device.finish());
  EXPECT_EQ(full_device.failure(), OutputFile::Failure::write);
  EXPECT_EQ(full_device.error(), std::strerror(ENOSPC));
}

TEST(OutputFile, AFailedWriteStopsEveryLaterOne) {
  OutputFile file;
  ASSERT_TRUE(file.open("/dev/full"));
  // Two megabytes do not fit in the buffer, so sputn has to write at once and reports that nothing
  // was taken.
  const std::string block(2 << 20, 'x');
  EXPECT_EQ(file.sputn(block.data(), static_cast<std::streamsize>(block.size())), 0);
  EXPECT_EQ(file.sputc('x'), 'x');  // buffered: the block has room
  // The sync fails and the error is still the one from the first write.
  EXPECT_EQ(file.pubsync(), -1);
  EXPECT_EQ(file.error(), std::strerror(ENOSPC));
}

TEST(OutputFile, AnAttachedDescriptorIsWrittenAndLeftOpen) {
  Folder folder;
  const std::string path = folder.at("fd.txt");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  {
    // The buffer of 16 bytes is smaller than the 31 bytes of text, so the put cannot simply be
    // held until finish.
    OutputFile file(16);
    file.attach(fd);
    put(file, "more than sixteen bytes of text");
    EXPECT_TRUE(file.finish());
  }
  // The descriptor still works after the OutputFile is gone, and shares its file position, so the
  // "!" lands right behind the text.
  EXPECT_EQ(::write(fd, "!", 1), 1);
  ::close(fd);
  EXPECT_EQ(read(path), "more than sixteen bytes of text!");
}

TEST(OutputFile, AFifoWithoutAReaderFailsAtOnceAndOneWithAReaderIsWritten) {
  Folder folder;
  const std::string path = folder.at("fifo");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  OutputFile unread;
  // An ordinary open for writing would wait for a reader. ENXIO is what a non-blocking one gives
  // when nobody has the FIFO open for reading.
  EXPECT_FALSE(unread.open(path));
  EXPECT_EQ(unread.failure(), OutputFile::Failure::create);
  EXPECT_EQ(unread.error(), std::strerror(ENXIO));

  // Opened without blocking, the reading end does not wait for a writer, so one thread can hold
  // both ends.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    OutputFile file;
    ASSERT_TRUE(file.open(path));
    put(file, "rows");
    EXPECT_TRUE(file.finish());
  }
  char bytes[8] = {};
  // The four bytes wait in the FIFO although the writer has closed it. The array starts as zeros,
  // so the text in it is terminated.
  EXPECT_EQ(::read(reader, bytes, sizeof bytes), 4);
  EXPECT_EQ(std::string(bytes), "rows");
  ::close(reader);
}

// A link is followed only where the system's rule for protected links would
// follow it (which this test machine's kernel may not apply itself): another
// user's link in a sticky directory that anyone may write could lead to any
// file the user running the program may write.
TEST(OutputFile, AnotherUsersLinkInASharedStickyDirectoryIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link that another user owns";
  for (const auto& c : kSharedDirectoryCases) {
    for (const char* leads_to : {"victim.conf", "absent.conf", "/dev/null"}) {
      Folder folder;
      const std::string link = folder.at("shared/out.txt");
      write(folder.at("victim.conf"), "secret");
      const std::string to = leads_to[0] == '/' ? leads_to : "../" + std::string(leads_to);
      make_shared_directory(folder, c, [&] { fs::create_symlink(to, link); });
      OutputFile file;
      const bool opened = file.open(link) && (put(file, "new"), file.finish());
      const std::string label = std::string(c.name) + ", leading to " + leads_to;
      EXPECT_EQ(opened, c.allowed) << label;
      EXPECT_EQ(file.failure(), c.allowed ? OutputFile::Failure::none : OutputFile::Failure::foreign_link) << label;
      EXPECT_EQ(read(folder.at("victim.conf")), c.allowed && to == "../victim.conf" ? "new" : "secret") << label;
      EXPECT_EQ(fs::exists(folder.path / "absent.conf"), c.allowed && to == "../absent.conf") << label;
      EXPECT_TRUE(fs::is_symlink(link)) << label;
    }
  }
}

TEST(OutputFile, AnotherUsersLinkFurtherDownAChainIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link that another user owns";
  Folder folder;
  fs::create_directory(folder.path / "shared");
  ASSERT_EQ(::chmod(folder.at("shared").c_str(), 01777), 0);
  write(folder.at("victim.conf"), "secret");
  fs::create_symlink("../victim.conf", folder.path / "shared/theirs");
  ASSERT_EQ(::lchown(folder.at("shared/theirs").c_str(), kNobody, kNobody), 0);
  // The first link is the user's own and may be followed; the second, in the shared sticky
  // directory, is not. The ownership rule therefore has to be applied at each step of a chain, not
  // just to the name given to open.
  fs::create_symlink("shared/theirs", folder.path / "mine");
  OutputFile file;
  EXPECT_FALSE(file.open(folder.at("mine")));
  EXPECT_EQ(file.failure(), OutputFile::Failure::foreign_link);
  EXPECT_EQ(file.error(), std::strerror(EACCES));
  EXPECT_EQ(read(folder.at("victim.conf")), "secret");
}

TEST(OutputFile, StandardOutputThroughDevStdoutIsWrittenDirectly) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Descriptor 1 becomes the pipe for a while, and this copy brings the real standard output back.
  const int saved = ::dup(1);
  ASSERT_EQ(::dup2(ends[1], 1), 1);
  // The result is kept and checked only after standard output is restored, because a failure
  // message printed earlier would go into the pipe.
  bool finished = false;
  {
    OutputFile file;
    if (file.open("/dev/stdout")) {
      put(file, "rows");
      finished = file.finish();
    }
  }
  ::dup2(saved, 1);
  ::close(saved);
  ::close(ends[1]);
  char bytes[8] = {};
  EXPECT_TRUE(finished);
  // All writing ends are closed by now, so if nothing had been written this read would return 0
  // and not wait.
  EXPECT_EQ(::read(ends[0], bytes, sizeof bytes), 4);
  EXPECT_EQ(std::string(bytes), "rows");
  ::close(ends[0]);
}

// A link to a directory on the way to the output is one more link the rule
// judges: another user's could lead the output into any directory of the
// user's, over a file there of the output's name.
TEST(OutputFile, AnotherUsersLinkToADirectoryOnTheWayIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link that another user owns";
  for (const auto& c : kSharedDirectoryCases) {
    Folder folder;
    fs::create_directory(folder.path / "home");
    write(folder.at("home/precious.txt"), "secret");
    make_shared_directory(folder, c, [&] { fs::create_symlink("../home", folder.path / "shared/out.txt"); });
    OutputFile file;
    const bool opened = file.open(folder.at("shared/out.txt/precious.txt")) && (put(file, "new"), file.finish());
    EXPECT_EQ(opened, c.allowed) << c.name;
    EXPECT_EQ(file.failure(), c.allowed ? OutputFile::Failure::none : OutputFile::Failure::foreign_link) << c.name;
    EXPECT_EQ(read(folder.at("home/precious.txt")), c.allowed ? "new" : "secret") << c.name;
    EXPECT_TRUE(fs::is_symlink(folder.path / "shared/out.txt")) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path / "home"), {}), 1) << c.name;  // no replacement left
  }
}

// A FIFO that another user made where the output goes would hand that user
// everything written to it: it is opened only where the system's rule for
// protected FIFOs would open it to create the file. A regular file there is
// replaced as anywhere else, whoever owns it.
TEST(OutputFile, AnotherUsersFifoInASharedStickyDirectoryIsNotOpened) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a FIFO that another user owns";
  for (const auto& c : kSharedDirectoryCases) {
    Folder folder;
    const std::string path = folder.at("shared/out.txt");
    make_shared_directory(folder, c, [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); });
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
      OutputFile file;
      const bool opened = file.open(path) && (put(file, "rows"), file.finish());
      EXPECT_EQ(opened, c.allowed) << c.name;
      EXPECT_EQ(file.failure(), c.allowed ? OutputFile::Failure::none : OutputFile::Failure::foreign_file) << c.name;
      EXPECT_EQ(file.error(), c.allowed ? "" : std::strerror(EACCES)) << c.name;
    }
    char bytes[8] = {};
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(std::max<ssize_t>(0, ::read(reader, bytes, sizeof bytes)))),
              c.allowed ? "rows" : "")
        << c.name;
    ::close(reader);
    EXPECT_EQ(fs::status(path).type(), fs::file_type::fifo) << c.name;

    fs::remove(path);
    write(path, "old");
    ASSERT_EQ(::chown(path.c_str(), c.file_owner, c.file_owner), 0);
    OutputFile regular;
    EXPECT_TRUE(regular.open(path) && (put(regular, "new"), regular.finish())) << c.name;
    EXPECT_EQ(read(path), "new") << c.name;
  }
}

// The name of a replacement is not the process's to foresee: files planted
// under the names a run could once be foreseen to take change nothing.
TEST(OutputFile, FilesPlantedUnderForeseeableNamesChangeNothing) {
  Folder folder;
  const std::string path = folder.at("out.txt");
  write(path, "old");
  for (int attempt = 0; attempt < 200; ++attempt) {
    write(folder.at(".out.txt.datalog-" + std::to_string(::getpid()) + "-" + std::to_string(attempt)), "planted");
  }
  OutputFile file;
  ASSERT_TRUE(file.open(path));
  put(file, "new");
  ASSERT_TRUE(file.finish());
  EXPECT_EQ(read(path), "new");
  EXPECT_EQ(folder.names().size(), 201u);  // the output and the planted files, no replacement left
}

// A name already taken is tried again under a new random name, up to a
// bound; only when every name tried is taken does the run fail.
TEST(OutputFile, ATakenNameIsRetriedUnderAnotherRandomName) {
  const struct {
    int taken;
    bool made;
  } cases[] = {{0, true}, {1, true}, {10, true}, {99, true}, {100, false}, {1000, false}};
  for (const auto& c : cases) {
    Folder folder;
    const std::string path = folder.at("out.txt");
    write(path, "old");
    refused_names = c.taken;
    asked_names.clear();
    OutputFile file;
    const bool made = file.open(path) && (put(file, "new"), file.finish());
    const std::vector<std::string> asked = asked_names;
    refused_names = 0;
    EXPECT_EQ(made, c.made) << c.taken;
    EXPECT_EQ(read(path), c.made ? "new" : "old") << c.taken;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"out.txt"}) << c.taken;
    EXPECT_EQ(file.failure(), c.made ? OutputFile::Failure::none : OutputFile::Failure::make_replacement) << c.taken;
    EXPECT_EQ(file.error(), c.made ? "" : std::strerror(EEXIST)) << c.taken;
    EXPECT_EQ(asked.size(), static_cast<size_t>(std::min(c.taken + 1, 100))) << c.taken;
    // Every name tried is new, of the old name, ".datalog-" and 12 letters
    // or digits.
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), asked.size()) << c.taken;
    for (const std::string& name : asked) {
      ASSERT_EQ(name.size(), std::string(".out.txt.datalog-").size() + 12) << name;
      EXPECT_EQ(name.rfind(".out.txt.datalog-", 0), 0u) << name;
      EXPECT_TRUE(std::all_of(name.end() - 12, name.end(), [](char ch) { return std::isalnum(ch) != 0; })) << name;
    }
  }
}
