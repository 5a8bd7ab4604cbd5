#pragma once

// The per-user store of application settings on Windows: the part of the
// current user's registry where Windows programs of the host's generation
// keep theirs, HKEY_CURRENT_USER\Software\VB and VBA Program Settings, one
// key per application and section, one string value per key. The station
// host's program folder is read from there.

#include "services/Services.h"

#include <string>

namespace orvanta {

class RegistryUserSettingsStore : public UserSettingsStore {
 public:
  std::string getSetting(const std::string& application, const std::string& section, const std::string& key,
                         const std::string& defaultValue) override;
  // A value that cannot be stored (a policy forbids it) is left as it was.
  void saveSetting(const std::string& application, const std::string& section, const std::string& key,
                   const std::string& value) override;

  // The registry key of a section, below HKEY_CURRENT_USER.
  static std::wstring sectionKey(const std::string& application, const std::string& section);
};

}  // namespace orvanta
