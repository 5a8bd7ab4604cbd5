#include "store/StationLines.h"

#include "common/Numbers.h"
#include "geo/PositionText.h"

#include <cmath>
#include <cstdio>

namespace orvanta::host {

namespace {

// The mean Earth radius (IUGG's R1, 6371.0088 km, to the kilometre): on a
// sphere, distances come out within about half a percent of the ellipsoid's.
constexpr double kEarthRadiusKm = 6371.0;

// Puts `text` into the line's columns (the layout's one home is the add-on's
// StationLine.h), left- or right-aligned and cut to fit; the line grows with
// spaces up to them.
void place(std::string& line, Columns columns, std::string_view text, bool alignRight = false) {
  if (line.size() < columns.last) line.resize(columns.last, ' ');
  const std::string_view cut = text.substr(0, columns.width());
  const std::size_t at = columns.first - 1 + (alignRight ? columns.width() - cut.size() : 0);
  line.replace(at, cut.size(), cut);
}

// Dotted position text straight from minutes of arc, rounded once to the
// hundredth. APRS positions come in whole hundredths of a minute, so this gives
// back what the station sent (going through decimal degrees would turn
// 65.00 minutes into 01.04.99 by the truncation of the shared codec).
std::string dottedText(float minutes, bool latitude) {
  const double rounded = roundToPlaces(std::fabs(static_cast<double>(minutes)), 2);
  const long long hundredths = std::llround(rounded * 100.0);
  const long long degrees = hundredths / 6000;
  const long long remainder = hundredths % 6000;
  const char hemisphere = latitude ? (minutes < 0 ? 'S' : 'N') : (minutes < 0 ? 'W' : 'E');
  char text[32];
  std::snprintf(text, sizeof text, latitude ? "%02lld.%02lld.%02lld%c" : "%03lld.%02lld.%02lld%c", degrees,
                remainder / 100, remainder % 100, hemisphere);
  return text;
}

}  // namespace

std::optional<HomePosition> positionOf(const StoredStation& station) {
  if (station.hasPosition) {
    return HomePosition{station.latitudeMinutes / 60.0, station.longitudeMinutes / 60.0};
  }
  if (const auto centre = locatorToPosition(station.locator)) {
    return HomePosition{convertLatORLontoDecimal(centre->latitudeText),
                        convertLatORLontoDecimal(centre->longitudeText)};
  }
  return std::nullopt;
}

std::pair<double, double> locatorSquareDegrees(std::string_view locator) {
  return locator.size() >= 6 ? std::pair{2.5 / 60.0, 5.0 / 60.0} : std::pair{1.0, 2.0};
}

double distanceKm(const HomePosition& from, const HomePosition& to) {
  const double phi1 = radians(from.latitude);
  const double phi2 = radians(to.latitude);
  const double dPhi = phi2 - phi1;
  const double dLambda = radians(to.longitude - from.longitude);
  const double a = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                   std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
  return 2 * kEarthRadiusKm * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

int bearingDegrees(const HomePosition& from, const HomePosition& to) {
  const double phi1 = radians(from.latitude);
  const double phi2 = radians(to.latitude);
  const double dLambda = radians(to.longitude - from.longitude);
  const double y = std::sin(dLambda) * std::cos(phi2);
  const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
  const double bearing = degrees(std::atan2(y, x));
  return static_cast<int>(std::lround(std::fmod(bearing + 360.0, 360.0))) % 360;
}

std::string formatStationLine(const StoredStation& station, const HomePosition& home, std::string_view lastHeardText) {
  using namespace stationcolumns;
  std::string line;
  place(line, kCallsign, station.callsign);
  place(line, kSymbol, std::string{' ', station.symbolTable, station.symbolCode});
  if (station.hasPosition) {
    place(line, kLatitude, dottedText(station.latitudeMinutes, true));
    place(line, kLongitude, dottedText(station.longitudeMinutes, false));
  } else {
    place(line, kLocator, station.locator);
  }
  const auto where = positionOf(station);
  place(line, kDistance, where ? fixedText(distanceKm(home, *where), 1) : std::string(), true);
  place(line, kBearing, where ? std::to_string(bearingDegrees(home, *where)) : std::string(), true);
  line.resize(kLastHeardFirst - 1, ' ');
  line += lastHeardText;
  return line;
}

}  // namespace orvanta::host
