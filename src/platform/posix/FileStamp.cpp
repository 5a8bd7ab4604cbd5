/*
 * Condenses a file's identity, size and modification time into a stamp for comparison.
 */
#include "common/FileStamp.h"

#include <sys/stat.h>

#include <ctime>

namespace orvanta {

std::optional<FileStamp> fileStamp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.file = static_cast<std::uint64_t>(info.st_ino) ^ (static_cast<std::uint64_t>(info.st_dev) << 32);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.writtenNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  // Whole seconds: an age of 1 is recent, 2 is not, and a time in the future is.
  stamp.recent = std::time(nullptr) - info.st_mtim.tv_sec < 2;
  return stamp;
}

}  // namespace orvanta
