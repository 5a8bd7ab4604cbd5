#include "stations/StationLine.h"

#include "common/Text.h"

namespace orvanta {

namespace {

constexpr std::size_t kCallsignFirst = 2, kCallsignLast = 12;
constexpr std::size_t kLatitudeFirst = 24, kLatitudeLast = 32;
constexpr std::size_t kGapFirst = 33, kGapLast = 34;
constexpr std::size_t kLongitudeFirst = 35, kLongitudeLast = 44;
constexpr std::size_t kLocatorFirst = 31, kLocatorLast = 36;
constexpr std::size_t kBeaconCallsignWidth = 22;

// Columns first..last, fewer when the line is shorter.
std::string columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return std::string(line.substr(first - 1, last - first + 1));
}


}  // namespace

std::string lineCallsign(std::string_view line) {
  std::string callsign = trimSpaces(columns(line, kCallsignFirst, kCallsignLast));
  if (!callsign.empty() && callsign.back() == '*') callsign.pop_back();
  return callsign;
}

std::string lineLatitudeText(std::string_view line) { return columns(line, kLatitudeFirst, kLatitudeLast); }

std::string lineLongitudeText(std::string_view line) { return columns(line, kLongitudeFirst, kLongitudeLast); }

bool isLocatorLine(std::string_view line) { return columns(line, kGapFirst, kGapLast) != "  "; }

std::string lineLocator(std::string_view line) { return columns(line, kLocatorFirst, kLocatorLast); }

std::string positionKey(std::string_view line) { return columns(line, kLatitudeFirst, kLongitudeLast); }

std::string beaconLine(std::string_view callsign, std::string_view latitudeText, std::string_view longitudeText) {
  std::string line = " ";
  line += callsign.substr(0, kBeaconCallsignWidth);
  line.append(1 + kBeaconCallsignWidth - line.size(), ' ');
  line += latitudeText;
  line += "  ";
  line += longitudeText;
  return line;
}

}  // namespace orvanta
