/*
 * Reads and writes string values in the current user's registry, converting between UTF-8 and
 * UTF-16. Both directions build the path with the same helper, so a saved value is found again.
 */
#include "platform/win32/RegistryUserSettingsStore.h"

#include "platform/win32/WideText.h"

namespace orvanta {

std::wstring RegistryUserSettingsStore::sectionKey(const std::string& application, const std::string& section) {
  return L"Software\\VB and VBA Program Settings\\" + win32::widen(application) + L"\\" + win32::widen(section);
}

std::string RegistryUserSettingsStore::getSetting(const std::string& application, const std::string& section,
                                                  const std::string& key, const std::string& defaultValue) {
  const std::wstring path = sectionKey(application, section);
  const std::wstring name = win32::widen(key);
  DWORD bytes = 0;
  // Asks for the size only; a missing value, or one that is not REG_SZ, gives the default.
  if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS) {
    return defaultValue;
  }
  // The value may grow between the two calls; the second says so and is tried again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The size is in bytes and counts the terminator: 8 for "abc" makes 5 units, one spare.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &size);
    if (status == ERROR_MORE_DATA) {
      // The failed call has left the size now needed here, for the next attempt's buffer.
      bytes = size;
      continue;
    }
    if (status != ERROR_SUCCESS) return defaultValue;
    // The returned size counts the terminator, which must not reach the caller.
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return win32::narrow(text);
  }
  return defaultValue;
}

void RegistryUserSettingsStore::saveSetting(const std::string& application, const std::string& section,
                                            const std::string& key, const std::string& value) {
  const std::wstring text = win32::widen(value);
  RegSetKeyValueW(HKEY_CURRENT_USER, sectionKey(application, section).c_str(), win32::widen(key).c_str(), REG_SZ,
                  text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace orvanta
