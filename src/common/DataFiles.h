#pragma once

// The add-on's files in its program folder, by name: what a release ships,
// what users back up and edit, and what the station host reads to find it.

namespace orvanta {

inline constexpr const char* kCatalogueFile = "orvanta.mps";
inline constexpr const char* kSettingsFile = "orvanta.ini";
inline constexpr const char* kTrackedStationsFile = "orvanta.sta";
inline constexpr const char* kPinsFile = "orvanta.pin";
inline constexpr const char* kTrackFile = "orvanta.trk";
inline constexpr const char* kLiveKmlFile = "orvanta-live.kml";
// In the host's program folder: the add-on registered there.
inline constexpr const char* kRegistrationFile = "ORVANTA.XTR";

}  // namespace orvanta
