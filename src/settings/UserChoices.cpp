/*
 * Reads and writes the per-user choices through a store, each addressed by the section, key and
 * fallback of its descriptor. The live-link choice is put together from three such texts; its
 * ports are held as plain ints, which listeningPort brings into range.
 */
#include "settings/UserChoices.h"

#include <algorithm>
#include <cstdlib>

namespace orvanta {

namespace {

constexpr const char* kFollowDisplayed = "displayed";
constexpr const char* kFollowToolbar = "toolbar";

// atoi gives 0 for an empty or non-numeric text, so such an entry reads as port 0.
int portSetting(UserSettingsStore& store, const UserSettingKey& key) {
  return std::atoi(readUserSetting(store, key).c_str());
}

}  // namespace

std::string readUserSetting(UserSettingsStore& store, const UserSettingKey& key) {
  return store.getSetting(kUserSettingsApplication, key.section, key.key, key.fallback);
}

void saveUserSetting(UserSettingsStore& store, const UserSettingKey& key, const std::string& value) {
  store.saveSetting(kUserSettingsApplication, key.section, key.key, value);
}

PositionFeedChoice readPositionFeedChoice(UserSettingsStore& store) {
  PositionFeedChoice choice;
  choice.port = portSetting(store, kFeedPortSetting);
  // Any other text, the empty fallback included, keeps the default of following the toolbar
  // station.
  if (readUserSetting(store, kFeedFollowSetting) == kFollowDisplayed) {
    choice.follow = PositionFollower::Follow::LastDisplayed;
  }
  choice.kmlPort = portSetting(store, kKmlPortSetting);
  return choice;
}

void savePositionFeedChoice(UserSettingsStore& store, const PositionFeedChoice& choice) {
  saveUserSetting(store, kFeedPortSetting, std::to_string(choice.port));
  saveUserSetting(store, kKmlPortSetting, std::to_string(choice.kmlPort));
  saveUserSetting(store, kFeedFollowSetting,
                  choice.follow == PositionFollower::Follow::LastDisplayed ? kFollowDisplayed : kFollowToolbar);
}

// Clamped before the cast, which would otherwise wrap: 70000 becomes 65535 rather than 4464, and
// -1 becomes 0.
std::uint16_t listeningPort(int port) { return static_cast<std::uint16_t>(std::clamp(port, 0, 65535)); }

std::string noWebMapProgramText(const std::string& address) {
  return "No program here opens " + address +
         ". Give a web-map address with {lat} and {lon} as Address under [WebMap] in "
         "~/.config/Orvanta/Orvanta.ini, for example "
         "https://www.openstreetmap.org/?mlat={lat}&mlon={lon}#map=14/{lat}/{lon}";
}

}  // namespace orvanta
