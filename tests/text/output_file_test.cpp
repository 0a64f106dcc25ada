#include "text/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, removed with everything in it.
struct Folder {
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

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(OutputFile& file, const std::string& bytes) {
  ASSERT_EQ(file.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size())),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(OutputFile, TheOldFileStaysUntilTheNewOneIsFinished) {
  Folder folder;
  const std::string path = folder.at("out.txt");
  write(path, "old");
  {
    OutputFile file;
    ASSERT_TRUE(file.open(path));
    put(file, "new contents");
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

TEST(OutputFile, TheReplacementKeepsThePermissionBits) {
  Folder folder;
  const std::string path = folder.at("out.txt");
  for (const mode_t mode : {0600, 0640, 0666, 0755}) {
    write(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    OutputFile file;
    ASSERT_TRUE(file.open(path));
    put(file, "new");
    ASSERT_TRUE(file.finish());
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
  }
}

TEST(OutputFile, AChainOfLinksKeepsLeadingToTheReplacedFile) {
  Folder folder;
  fs::create_directory(folder.path / "sub");
  write(folder.at("sub/real.txt"), "old");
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
  fs::create_symlink("target.txt", folder.path / "link");
  OutputFile file;
  ASSERT_TRUE(file.open(folder.at("link")));
  put(file, "new");
  ASSERT_TRUE(file.finish());
  EXPECT_TRUE(fs::is_symlink(folder.path / "link"));
  EXPECT_EQ(read(folder.at("target.txt")), "new");
}

TEST(OutputFile, LinksInACycleCannotBeCreated) {
  Folder folder;
  fs::create_symlink("b", folder.path / "a");
  fs::create_symlink("a", folder.path / "b");
  OutputFile file;
  EXPECT_FALSE(file.open(folder.at("a")));
  EXPECT_EQ(file.failure(), OutputFile::Failure::create);
  EXPECT_EQ(file.error(), std::strerror(ELOOP));
}

TEST(OutputFile, ADirectoryOrAMissingDirectoryCannotBeCreated) {
  Folder folder;
  OutputFile directory;
  EXPECT_FALSE(directory.open(folder.path.string()));
  EXPECT_EQ(directory.error(), std::strerror(EISDIR));
  OutputFile missing;
  EXPECT_FALSE(missing.open(folder.at("nodir/out.txt")));
  EXPECT_EQ(missing.failure(), OutputFile::Failure::create);
  EXPECT_EQ(missing.error(), std::strerror(ENOENT));
}

TEST(OutputFile, DevicesAreWrittenDirectly) {
  OutputFile null_device;
  ASSERT_TRUE(null_device.open("/dev/null"));
  put(null_device, "anything");
  EXPECT_TRUE(null_device.finish());
  OutputFile full_device;
  ASSERT_TRUE(full_device.open("/dev/full"));
  put(full_device, "anything");
  EXPECT_FALSE(full_device.finish());
  EXPECT_EQ(full_device.failure(), OutputFile::Failure::write);
  EXPECT_EQ(full_device.error(), std::strerror(ENOSPC));
}

TEST(OutputFile, AFailedWriteStopsEveryLaterOne) {
  OutputFile file;
  ASSERT_TRUE(file.open("/dev/full"));
  const std::string block(2 << 20, 'x');
  EXPECT_EQ(file.sputn(block.data(), static_cast<std::streamsize>(block.size())), 0);
  EXPECT_EQ(file.sputc('x'), 'x');  // buffered: the block has room
  EXPECT_EQ(file.pubsync(), -1);
  EXPECT_EQ(file.error(), std::strerror(ENOSPC));
}

TEST(OutputFile, AnAttachedDescriptorIsWrittenAndLeftOpen) {
  Folder folder;
  const std::string path = folder.at("fd.txt");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  {
    OutputFile file(16);
    file.attach(fd);
    put(file, "more than sixteen bytes of text");
    EXPECT_TRUE(file.finish());
  }
  EXPECT_EQ(::write(fd, "!", 1), 1);
  ::close(fd);
  EXPECT_EQ(read(path), "more than sixteen bytes of text!");
}
