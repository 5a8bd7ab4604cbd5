#pragma once

// What tells one version of a file from the next without reading it: which
// file the name points at, its size and when it was last written. One
// implementation per platform (platform/posix/FileStamp.cpp).

#include <cstdint>
#include <optional>
#include <string>

namespace orvanta {

struct FileStamp {
  std::uint64_t file = 0;  // the file behind the name: a replaced file is another one
  std::uint64_t size = 0;
  std::int64_t writtenNs = 0;
  // Written in the last two seconds: the file system's clock is coarser than
  // that on some systems, so a second write now could leave the same stamp.
  bool recent = false;
  bool operator==(const FileStamp& other) const {
    return file == other.file && size == other.size && writtenNs == other.writtenNs;
  }
};

// Nothing when the file cannot be looked at.
std::optional<FileStamp> fileStamp(const std::string& path);

}  // namespace orvanta
