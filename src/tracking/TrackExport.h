#pragma once

// Tracks written out for other programs: GPX 1.1 (read by nearly every map
// and GPS program) and KML 2.2 (Google Earth, Marble), one track a tracked
// station, each point with its time and its height in metres where known.

#include "tracking/TrackedStations.h"

#include <optional>
#include <string>
#include <vector>

namespace orvanta {

enum class TrackFormat { Gpx, Kml };

// GPX for a file name ending ".gpx" (any case), KML for ".kml"; nothing else is taken.
std::optional<TrackFormat> trackFormatFor(const std::string& fileName);

// The tracked stations of `table` with `callsign`, or all when it is empty, in slot order.
std::vector<const TrackedStation*> stationsToExport(const TrackedStations& table, const std::string& callsign);

std::string gpxText(const std::vector<const TrackedStation*>& stations);
std::string kmlText(const std::vector<const TrackedStation*>& stations);

}  // namespace orvanta
