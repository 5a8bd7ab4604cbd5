#pragma once

// The per-user store of application settings, addressed by application,
// section and key. On Linux each application is an INI file under
// ~/.config/Orvanta/, so the add-on and the station host share it.

#include "services/Services.h"

#include <string>

namespace orvanta {

class QtUserSettingsStore : public UserSettingsStore {
 public:
  std::string getSetting(const std::string& application, const std::string& section, const std::string& key,
                         const std::string& defaultValue) override;
  void saveSetting(const std::string& application, const std::string& section, const std::string& key,
                   const std::string& value) override;
};

}  // namespace orvanta
