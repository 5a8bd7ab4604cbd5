/*
 * Identifies the user behind a process by the SID in its access token, as text for this process or
 * compared with another's.
 */
#include "platform/win32/ProcessUser.h"

#include "platform/win32/WideText.h"

#include <sddl.h>

#include <vector>

namespace orvanta::win32 {

namespace {

// The token's user, in a buffer that holds the SID the result points into.
std::vector<unsigned char> tokenUser(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  // This call is expected to fail and only reports the size needed; if that stays 0, the result is
  // empty.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  const bool ok = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  return ok ? buffer : std::vector<unsigned char>{};
}

// Needs a non-empty buffer, which must outlive the returned pointer.
PSID sidOf(std::vector<unsigned char>& user) { return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid; }

}  // namespace

std::string currentUserSid() {
  auto user = tokenUser(GetCurrentProcess());
  if (user.empty()) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sidOf(user), &text)) return {};
  const std::string sid = narrow(text);
  // The system allocated the text, so it is released here, after narrow has read it.
  LocalFree(text);
  return sid;
}

// False also when the process can't be opened or either token can't be read.
bool runsAsThisUser(unsigned long processId) {
  auto own = tokenUser(GetCurrentProcess());
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return false;
  auto other = tokenUser(process);
  CloseHandle(process);
  return !own.empty() && !other.empty() && EqualSid(sidOf(own), sidOf(other));
}

}  // namespace orvanta::win32
