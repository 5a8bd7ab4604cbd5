#pragma once

// The layout of a station line, the one home of its columns (counted from 1),
// for the host that writes the lines and the add-on that reads them:
//
//   1       a space
//   2-12    callsign field, left-aligned; may end in "*"
//   13-23   symbol (table and code) after a space; not read by the add-on
//   24-32   latitude text   DD.MM.mmN
//   33-34   two spaces
//   35-44   longitude text  DDD.MM.mmE
//   47-53   distance from home in km, one decimal, right-aligned
//   56-58   bearing from home in whole degrees, right-aligned
//   65-     time last heard
//
// When columns 33-34 are not two spaces, columns 31-36 hold a six-character
// Maidenhead locator instead of the two position texts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvanta {

// Columns `first` to `last` of a line, counted from 1.
struct Columns {
  std::size_t first;
  std::size_t last;
  constexpr std::size_t width() const { return last - first + 1; }
};

namespace stationcolumns {
inline constexpr Columns kCallsign{2, 12};
inline constexpr Columns kSymbol{13, 23};
inline constexpr Columns kLatitude{24, 32};
inline constexpr Columns kGap{33, 34};
inline constexpr Columns kLongitude{35, 44};
inline constexpr Columns kLocator{31, 36};
inline constexpr Columns kDistance{47, 53};
inline constexpr Columns kBearing{56, 58};
inline constexpr std::size_t kLastHeardFirst = 65;
}  // namespace stationcolumns

// The text of those columns, fewer characters when the line is shorter.
std::string lineColumns(std::string_view line, Columns columns);

// Columns 2-12 without surrounding spaces and without one trailing "*":
// a field holding "G4ABC-9*" gives "G4ABC-9".
std::string lineCallsign(std::string_view line);
// The same, as a view into `line`.
std::string_view lineCallsignView(std::string_view line);

// The position a line holds in decimal degrees (latitude, longitude), from its
// columns or the middle of its locator; nothing when it holds none.
std::optional<std::pair<double, double>> linePosition(const std::string& line);

// Columns 24-32 and 35-44 (fewer characters when the line is shorter).
std::string lineLatitudeText(std::string_view line);
std::string lineLongitudeText(std::string_view line);

// True when columns 33-34 are not two spaces: the line carries a locator.
bool isLocatorLine(std::string_view line);
// Columns 31-36.
std::string lineLocator(std::string_view line);

// Columns 24-44: the latitude, two spaces and the longitude. A tracked
// station is displayed again when this key of its line changes.
std::string positionKey(std::string_view line);

// A line for one display of a station: a space, the callsign padded with
// spaces to 22 characters, the latitude text, two spaces, the longitude text.
// A callsign of more than 22 characters is cut to 22 so that the position
// texts keep their columns.
std::string beaconLine(std::string_view callsign, std::string_view latitudeText, std::string_view longitudeText);

}  // namespace orvanta
