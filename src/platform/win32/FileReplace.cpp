#include "common/FileReplace.h"

#include "platform/win32/WideText.h"

namespace orvanta {

namespace {

// A scanner or indexer that has just opened the target holds it for a moment;
// the replacement is tried again for that long before it counts as failed.
bool momentary(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED; }

}  // namespace

std::optional<std::string> writeAndReplace(const std::string& temporary, const std::string& path,
                                           std::string_view content) {
  const std::wstring wideTemporary = win32::widen(temporary);
  const std::wstring widePath = win32::widen(path);
  // Write-through, so the bytes are on disk before the move.
  HANDLE file = CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE) return win32::errorText(GetLastError());

  const auto fail = [&](DWORD error) {
    DeleteFileW(wideTemporary.c_str());
    return std::optional<std::string>(win32::errorText(error));
  };
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return fail(error);
    }
    data += written;
    left -= written;
  }
  if (!FlushFileBuffers(file)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    return fail(error);
  }
  if (!CloseHandle(file)) return fail(GetLastError());

  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(wideTemporary.c_str(), widePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return std::nullopt;
    }
    const DWORD error = GetLastError();
    if (!momentary(error) || attempt == 20) return fail(error);
    Sleep(25);
  }
}

}  // namespace orvanta
