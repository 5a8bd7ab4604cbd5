/*
 * Draws the waypoints of tracked stations as lines on the host's map, with optional height texts.
 * drawTracks turns the colour choice into a base colour once, sets the line width, then walks the
 * slots and asks trackColour for the shade of each segment. The table is only read, and nothing is
 * kept between calls.
 */
#include "tracking/TrackDrawing.h"

#include "common/Numbers.h"

namespace orvanta {

namespace {

constexpr std::int32_t kYellow = 65535;
constexpr std::int32_t kRed = 255;
constexpr std::int32_t kGreen = 65280;
constexpr std::int32_t kWhite = 16777215;
constexpr std::int32_t kBlack = 0;

std::int32_t rgb(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

// The map calls take minutes of arc, longitude before latitude: 50.5 degrees becomes 3030.
float minutes(double degrees) { return static_cast<float>(degrees * 60.0); }

}  // namespace

std::int16_t fadeLevel(std::int16_t n) {
  // The formula gives 15 at n = 16 and 0 at n = 17; from 18 on it would turn negative and spoil
  // the colour sum in rgb.
  if (n >= 17) return 0;
  return static_cast<std::int16_t>(255 - 15 * n);
}

std::int32_t baseColour(std::int16_t colourIndex) {
  switch (colourIndex) {
    case 0: return kYellow;
    case 1: return kRed;
    case 2: return kGreen;
    case 3: return kWhite;
    default: return kBlack;
  }
}

std::int32_t trackColour(std::int32_t base, std::int16_t n) {
  const int f = fadeLevel(n);
  switch (base) {
    case kYellow: return rgb(f, f, 0);
    case kRed: return rgb(f, 0, 0);
    case kGreen: return rgb(0, f, 0);
    case kWhite: return rgb(f, f, f);
    // Black runs the other way: f = 255 gives 0 in each part, f = 15 gives 240, a light grey.
    default: return rgb(255 - f, 255 - f, 255 - f);
  }
}

void drawTracks(const TrackedStations& table, HostMap& map, const TrackStyle& style) {
  const std::int32_t base = baseColour(style.colourIndex);
  map.SetLineWidth(static_cast<std::int16_t>(style.widthIndex + 1));

  std::int16_t n = 0;
  for (std::int16_t i = 0; i < TrackedStations::kSlots; ++i) {
    const TrackedStation& s = table.slot(i);
    if (!s.isTracked()) continue;
    // A station with fewer than two waypoints draws nothing and leaves n as it was.
    for (int j = 0; j + 1 < s.waypointCount; ++j) {
      const Waypoint& from = s.waypoints[static_cast<std::size_t>(j)];
      const Waypoint& to = s.waypoints[static_cast<std::size_t>(j) + 1];
      map.DrawLine(minutes(from.longitude), minutes(from.latitude), minutes(to.longitude), minutes(to.latitude),
                   trackColour(base, n), 0);
      // A height of exactly 0 gets no label, just like a missing one.
      if (to.height != kNoValue && to.height != 0.0f && style.displayHeights) {
        map.DrawText(generalNumberText(to.height, '.'), minutes(to.longitude), minutes(to.latitude), 0, "", 0, true,
                     false, false, false);
      }
      if (j == 0) ++n;
    }
  }
}

}  // namespace orvanta
