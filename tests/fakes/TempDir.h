#pragma once

// A fresh folder per test, removed afterwards. Its path is UTF-8, as the
// add-on holds paths; files are reached through the add-on's own crossing to
// the file system, so the helper works on every platform.

#include "common/TextFile.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace orvanta::testing {

class TempDir {
 public:
  // `prefix` may hold any letters, for tests of folders named in other scripts.
  explicit TempDir(const std::string& prefix = "orvanta-test-") {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate = base / fileSystemPath(prefix + std::to_string(random() % 100000000));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = utf8Path(candidate);
        return;
      }
    }
    throw std::runtime_error("cannot create a temporary folder in " + utf8Path(base));
  }
  // A folder made for the test by what started it, emptied and removed as one of its own.
  struct Given {};
  TempDir(Given, std::string path) : path_(std::move(path)) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(fileSystemPath(path_), std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(fileSystemPath(path_), ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return joinPath(path_, name); }

  void write(const std::string& name, const std::string& content) const {
    std::ofstream(fileSystemPath(file(name)), std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(fileSystemPath(file(name)), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(fileSystemPath(file(name))); }

 private:
  std::string path_;
};

}  // namespace orvanta::testing
