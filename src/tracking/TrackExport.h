#pragma once

// Tracks written out for other programs: GPX 1.1 (read by nearly every map
// and GPS program) and KML 2.2 (Google Earth, Marble), one track a tracked
// station, each point with its time and its height in metres where known.

#include "tracking/TrackedStations.h"

#include <cstdint>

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

// A station where it was last heard, for the live KML link.
struct StationMark {
  std::string name;
  double latitude = 0;
  double longitude = 0;
};

// What the live KML link serves: every station as a point, every track as a
// line in the colour and width the host's map draws it, its heights as
// labels when `heights` is set. The style's colour and width entries are the
// tracking toolbar's choices.
std::string liveKmlText(const std::vector<StationMark>& stations, const std::vector<const TrackedStation*>& tracks,
                        std::int32_t hostColour, int width, bool heights);

// The small file a KML program opens once: it fetches `address` every few seconds.
std::string networkLinkKml(const std::string& address);
std::string kmlText(const std::vector<const TrackedStation*>& stations);

}  // namespace orvanta
