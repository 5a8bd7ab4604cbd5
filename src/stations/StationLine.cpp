/*
 * Cuts station lines into their fixed columns and builds lines with the position in those same
 * columns. The callsign is trimmed as a view, so comparing it needs no copy. linePosition picks
 * the locator or the two position texts and converts either to decimal degrees.
 */
#include "stations/StationLine.h"

#include "common/Text.h"
#include "geo/PositionText.h"

namespace orvanta {

namespace {

using namespace stationcolumns;

// The callsign and the spaces after it in a line built for one display.
constexpr std::size_t kBeaconCallsignWidth = kLatitude.first - 2;

}  // namespace

std::string lineColumns(std::string_view line, Columns columns) {
  // Keeps substr from throwing on a line that ends before the columns.
  if (line.size() < columns.first) return {};
  return std::string(line.substr(columns.first - 1, columns.width()));
}

std::string_view lineCallsignView(std::string_view line) {
  if (line.size() < kCallsign.first) return {};
  std::string_view callsign = line.substr(kCallsign.first - 1, kCallsign.width());
  const auto first = callsign.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  callsign = callsign.substr(first, callsign.find_last_not_of(' ') - first + 1);
  // The star goes after the trimming, so that spaces padding the field cannot hide it; a lone "*"
  // leaves an empty callsign.
  if (callsign.back() == '*') callsign.remove_suffix(1);
  return callsign;
}

std::string lineCallsign(std::string_view line) { return std::string(lineCallsignView(line)); }

std::string lineLatitudeText(std::string_view line) { return lineColumns(line, kLatitude); }

std::string lineLongitudeText(std::string_view line) { return lineColumns(line, kLongitude); }

// A line too short to hold both gap columns also counts as a locator line.
bool isLocatorLine(std::string_view line) { return lineColumns(line, kGap) != "  "; }

std::string lineLocator(std::string_view line) { return lineColumns(line, kLocator); }

std::string positionKey(std::string_view line) { return lineColumns(line, Columns{kLatitude.first, kLongitude.last}); }

std::string beaconLine(std::string_view callsign, std::string_view latitudeText, std::string_view longitudeText) {
  std::string line = " ";
  line += callsign.substr(0, kBeaconCallsignWidth);
  // Pads to 23 characters so that the latitude starts in column 24: with "G4ABC" the line has 6,
  // and 17 spaces follow.
  line.append(1 + kBeaconCallsignWidth - line.size(), ' ');
  line += latitudeText;
  line += "  ";
  line += longitudeText;
  return line;
}

std::optional<std::pair<double, double>> linePosition(const std::string& line) {
  std::string latitudeText = lineLatitudeText(line);
  std::string longitudeText = lineLongitudeText(line);
  if (isLocatorLine(line)) {
    const auto locator = locatorToPosition(lineLocator(line));
    if (!locator) return std::nullopt;
    latitudeText = locator->latitudeText;
    longitudeText = locator->longitudeText;
  }
  // A line that ends with the two gap spaces has no longitude text.
  if (latitudeText.empty() || longitudeText.empty()) return std::nullopt;
  return std::pair{static_cast<double>(convertLatORLontoDecimal(latitudeText)),
                   static_cast<double>(convertLatORLontoDecimal(longitudeText))};
}

}  // namespace orvanta
