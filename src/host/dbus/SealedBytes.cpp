/*
 * Packs bytes into an anonymous memory file that can no longer change, and maps such a file back
 * for reading. sealedFile writes everything first and seals last, because the write seal would
 * refuse its own writes. SealedView::map checks the seals before it asks for the size, so the size
 * it gets stays true. The view owns the mapping but not the descriptor, and unmaps it when
 * destroyed.
 */
#include "host/dbus/SealedBytes.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::hostbus {

namespace {

// What a reader insists on. Without the shrink seal, a sender could cut the file after it was
// mapped, and reading the lost pages would kill the reader with SIGBUS.
constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

QString reason(const char* what) {
  return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

QDBusUnixFileDescriptor sealedFile(std::string_view bytes, QString& error) {
  const int fd = ::memfd_create("orvanta-batch", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) {
    error = reason("memfd_create");
    return {};
  }
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  bool written = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // F_SEAL_SEAL also fixes the set of seals itself.
  if (!written || ::fcntl(fd, F_ADD_SEALS, kSeals | F_SEAL_SEAL) != 0) {
    // Built before close, which may overwrite errno.
    error = reason(written ? "sealing" : "write");
    ::close(fd);
    return {};
  }
  // The wrapper keeps a copy of the descriptor.
  QDBusUnixFileDescriptor file(fd);
  ::close(fd);
  return file;
}

SealedView::SealedView(SealedView&& other) noexcept : data_(other.data_), size_(other.size_) {
  // Only one view may unmap the pages, so the source is left empty.
  other.data_ = nullptr;
  other.size_ = 0;
}

SealedView::~SealedView() {
  if (data_ && size_ > 0) ::munmap(const_cast<char*>(data_), size_);
}

std::optional<SealedView> SealedView::map(const QDBusUnixFileDescriptor& file, QString& error) {
  const int fd = file.fileDescriptor();
  if (fd < 0) {
    error = QStringLiteral("no file came with the reply");
    return std::nullopt;
  }
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals < 0 || (seals & kSeals) != kSeals) {
    error = QStringLiteral("the file is not sealed");
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = reason("fstat");
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > kMaxSealedBytes) {
    error = QStringLiteral("the file is too large (%1 bytes)").arg(size);
    return std::nullopt;
  }
  // mmap refuses a length of zero; the destructor skips such a view.
  if (size == 0) return SealedView(nullptr, 0);
  // Every byte is read: the pages are mapped in one go rather than one fault each.
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (data == MAP_FAILED) {
    error = reason("mmap");
    return std::nullopt;
  }
  return SealedView(static_cast<const char*>(data), size);
}

}  // namespace orvanta::hostbus
