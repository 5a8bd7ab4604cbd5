#pragma once

// Station lines: the fixed columns that the add-on reads.
//
//   1       a space
//   2-12    callsign, left-aligned, padded with spaces
//   13-23   symbol (table and code), not read by the add-on
//   24-32   latitude,  DD.MM.mmN
//   33-34   two spaces
//   35-44   longitude, DDD.MM.mmE
//   47-53   distance from home in km, one decimal
//   56-58   bearing from home in degrees
//   65-     time last heard
//
// A station known only by a Maidenhead locator has the locator in columns
// 31-36 instead of the two position texts.

#include "StationStore.h"

#include <string>
#include <string_view>

namespace orvanta::host {

struct HomePosition {
  double latitude = 0.0;   // decimal degrees, north positive
  double longitude = 0.0;  // decimal degrees, east positive
};

inline constexpr std::size_t kCallsignWidth = 11;

std::string formatStationLine(const StoredStation& station, const HomePosition& home,
                              std::string_view lastHeardText);

// Great-circle distance in kilometres and initial bearing in whole degrees
// (0 to 359) from `from` to `to`.
double distanceKm(const HomePosition& from, const HomePosition& to);
int bearingDegrees(const HomePosition& from, const HomePosition& to);

}  // namespace orvanta::host
