#pragma once

// gpsd's reports as it sends them to a watcher (one JSON object a line):
// the position of a "TPV" report that has a fix.

#include <optional>
#include <string_view>

namespace orvanta::host {

struct GpsdFix {
  double latitude = 0;   // decimal degrees, north positive
  double longitude = 0;  // east positive
};

// A TPV report with a 2D or 3D fix ("mode" 2 or 3) and a position inside
// the globe; nothing for any other line.
std::optional<GpsdFix> gpsdFix(std::string_view line);

// What a watcher sends to have reports sent to it.
inline constexpr std::string_view kGpsdWatch = "?WATCH={\"enable\":true,\"json\":true}\n";

}  // namespace orvanta::host
