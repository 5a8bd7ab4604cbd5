#pragma once

// Station lines in the columns the add-on reads: the layout's one home is
// stations/StationLine.h, shared by both programs.

#include "StationStore.h"
#include "stations/StationLine.h"

#include <string>
#include <string_view>

namespace orvanta::host {

struct HomePosition {
  double latitude = 0.0;   // decimal degrees, north positive
  double longitude = 0.0;  // decimal degrees, east positive
};

std::string formatStationLine(const StoredStation& station, const HomePosition& home,
                              std::string_view lastHeardText);

// Great-circle distance in kilometres and initial bearing in whole degrees
// (0 to 359) from `from` to `to`.
double distanceKm(const HomePosition& from, const HomePosition& to);
int bearingDegrees(const HomePosition& from, const HomePosition& to);

}  // namespace orvanta::host
