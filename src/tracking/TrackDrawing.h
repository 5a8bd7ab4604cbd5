#pragma once

// Tracks drawn on the host's map: a segment from waypoint to waypoint in
// successively darker shades of the chosen colour, optionally labelled with
// the heights of the waypoints.

#include "host/HostAutomation.h"
#include "tracking/TrackedStations.h"

#include <cstdint>

namespace orvanta {

// 255 - 15 n for n from 0 to 16, and 0 from 17 on.
std::int16_t fadeLevel(std::int16_t n);

// Base colours (red + 256 green + 65536 blue) of the colour choice's entries
// Yellow, Red, Green, White, Black; 0 (drawn as Black) when none is selected.
std::int32_t baseColour(std::int16_t colourIndex);

// The segment colour for track ordinal n: the base colour's shade at fade
// level f, with Black fading through light greys (255 - f).
std::int32_t trackColour(std::int32_t base, std::int16_t n);

struct TrackStyle {
  std::int16_t colourIndex = -1;  // selected entry of the colour choice
  std::int16_t widthIndex = -1;   // selected entry of the width choice
  bool displayHeights = false;    // height labels beside the waypoints
};

// One drawing pass: every segment of every tracked station, in slot order.
void drawTracks(const TrackedStations& table, HostMap& map, const TrackStyle& style);

}  // namespace orvanta
