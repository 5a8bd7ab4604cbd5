/*
 * Stamps a file with its identity, size and last write time, all read through one handle so they
 * describe the same file.
 */
#include "common/FileStamp.h"

#include "platform/win32/WideText.h"

namespace orvanta {

namespace {

// 100-nanosecond ticks since 1970, so that nanoseconds still fit 64 bits.
std::int64_t ticks(const FILETIME& time) {
  constexpr std::int64_t k1601To1970 = 116'444'736'000'000'000;
  // Signed subtraction, so a time before 1970 comes out negative.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
         k1601To1970;
}

}  // namespace

// Empty when the path can't be opened or queried; a directory opens too, thanks to backup
// semantics.
std::optional<FileStamp> fileStamp(const std::string& path) {
  // Attributes only, sharing everything: looking must never stop a writer.
  HANDLE file = CreateFileW(win32::widen(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) return std::nullopt;

  FileStamp stamp;
  // The volume serial alters the upper half, so equal indexes on two volumes still differ.
  stamp.file = ((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) ^
               (static_cast<std::uint64_t>(info.dwVolumeSerialNumber) << 32);
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.writtenNs = ticks(info.ftLastWriteTime) * 100;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // Two seconds in ticks: 1.5 s ago gives 15,000,000, under 20,000,000, so recent; so does a
  // future time.
  stamp.recent = ticks(now) - ticks(info.ftLastWriteTime) < 2 * 10'000'000;
  return stamp;
}

}  // namespace orvanta
