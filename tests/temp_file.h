// A file under the system's temporary directory, removed when it goes out of
// scope, for tests that feed the program an input file.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempFile {
 public:
  TempFile(const std::string& name, const std::string& bytes) : path(path_of(name)) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(path); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  std::string name() const { return path.string(); }
  // Where a TempFile of this name is written.
  static std::string path_of(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("datalog_" + std::to_string(::getpid()) + "_" + name)).string();
  }
  std::string read() const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path;
};
