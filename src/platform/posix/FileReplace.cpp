/*
 * Replaces a file by writing a temporary one, flushing it and renaming it over the target; the
 * result is empty on success, else the system's error text. Both paths must be on one file system
 * for the rename to work.
 */
#include "common/FileReplace.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace orvanta {

std::optional<std::string> writeAndReplace(const std::string& temporary, const std::string& path,
                                           std::string_view content) {
  // With O_EXCL a temporary file that already exists is an error, and it is left untouched.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return std::string(std::strerror(errno));

  // Takes the error as a number because close() and unlink() may change errno.
  const auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    return std::optional<std::string>(std::strerror(error));
  };
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(error);
    }
    // A write may take less than asked: 4 of 10 bytes leaves 6 for the next round.
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // On disk before the rename, so a crash leaves the old file or the new one.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  if (::close(fd) != 0) return fail(errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
  return std::nullopt;
}

}  // namespace orvanta
