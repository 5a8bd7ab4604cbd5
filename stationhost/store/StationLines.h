#pragma once

// Station lines in the columns the add-on reads: the layout's one home is
// stations/StationLine.h, shared by both programs.

#include "store/StationStore.h"
#include "stations/StationLine.h"

#include <optional>
#include <string>
#include <utility>
#include <string_view>

namespace orvanta::host {

struct HomePosition {
  double latitude = 0.0;   // decimal degrees, north positive
  double longitude = 0.0;  // decimal degrees, east positive
};

// Where a station stands: its position, or the centre of its locator's
// square when it sent only a locator; nothing without either.
std::optional<HomePosition> positionOf(const StoredStation& station);

// The size in degrees (latitude, longitude) of the square a locator names:
// 2 x 1 degrees for four characters, 5 x 2.5 minutes for six.
std::pair<double, double> locatorSquareDegrees(std::string_view locator);

std::string formatStationLine(const StoredStation& station, const HomePosition& home, std::string_view lastHeardText);

// Great-circle distance in kilometres and initial bearing in whole degrees
// (0 to 359) from `from` to `to`.
double distanceKm(const HomePosition& from, const HomePosition& to);
int bearingDegrees(const HomePosition& from, const HomePosition& to);

}  // namespace orvanta::host
