#pragma once

// What the user chose in the per-user settings (Orvanta.ini under
// ~/.config/Orvanta, the registry on Windows): every key the add-on reads
// or writes there is named once, here.

#include "app/PositionFollower.h"
#include "services/Services.h"

#include <cstdint>
#include <string>

namespace orvanta {

struct UserSettingKey {
  const char* section;
  const char* key;
  const char* fallback;
};

// The application every key below belongs to.
inline constexpr const char* kUserSettingsApplication = "Orvanta";

inline constexpr UserSettingKey kKeyRouteSetting{"Keys", "Route", "automatic"};
inline constexpr UserSettingKey kFeedPortSetting{"PositionFeed", "Port", "0"};
inline constexpr UserSettingKey kFeedFollowSetting{"PositionFeed", "Follow", ""};
inline constexpr UserSettingKey kKmlPortSetting{"LiveKml", "Port", "0"};
inline constexpr UserSettingKey kWebMapAddressSetting{"WebMap", "Address", ""};

std::string readUserSetting(UserSettingsStore& store, const UserSettingKey& key);
void saveUserSetting(UserSettingsStore& store, const UserSettingKey& key, const std::string& value);

// The live links: the position feed's port (0: off) and the station it
// follows, and the live KML link's port.
struct PositionFeedChoice {
  int port = 0;
  PositionFollower::Follow follow = PositionFollower::Follow::ToolbarStation;
  int kmlPort = 0;
};

PositionFeedChoice readPositionFeedChoice(UserSettingsStore& store);
void savePositionFeedChoice(UserSettingsStore& store, const PositionFeedChoice& choice);

// A port as the settings hold it, made one to listen on: outside 0 to 65535
// is taken as the nearest end.
std::uint16_t listeningPort(int port);

// Said when no program opens the web-map address.
std::string noWebMapProgramText(const std::string& address);

}  // namespace orvanta
