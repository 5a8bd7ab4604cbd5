/*
 * Cuts the fixed-width position columns of a station line into degrees, minutes and hemisphere
 * letter, joins them into signed decimal degrees and writes them behind the callsign as three
 * quoted, comma-separated fields.
 */
#include "settings/PinFile.h"

#include "common/DelimitedFields.h"
#include "common/Numbers.h"
#include "stations/StationLine.h"

namespace orvanta {

namespace {

// `first` counts from 1 and must not be 0. Text that ends before it gives an empty view, where
// substr could throw.
std::string_view part(std::string_view text, std::size_t first, std::size_t count) {
  if (text.size() < first) return {};
  return text.substr(first - 1, count);
}

}  // namespace

std::optional<std::string> pinLine(const std::string& stationLine, char decimalSeparator) {
  if (isLocatorLine(stationLine)) return std::nullopt;
  const std::string latitudeText = lineLatitudeText(stationLine);
  const std::string longitudeText = lineLongitudeText(stationLine);

  auto latitudeDegrees = numberOf(part(latitudeText, 1, 2));
  auto longitudeDegrees = numberOf(part(longitudeText, 1, 3));
  if (!latitudeDegrees || !longitudeDegrees) return std::nullopt;
  double latitudeMinutes = leadingNumber(part(latitudeText, 4, 5));
  double longitudeMinutes = leadingNumber(part(longitudeText, 5, 5));
  // The sign goes on degrees and minutes alike so that both pull the same way: "001.15.00W" gives
  // -1 + -15/60 = -1.25, while negating the degrees alone would give -0.75.
  if (!longitudeText.empty() && longitudeText.back() == 'W') {
    *longitudeDegrees = -*longitudeDegrees;
    longitudeMinutes = -longitudeMinutes;
  }
  if (!latitudeText.empty() && latitudeText.back() == 'S') {
    *latitudeDegrees = -*latitudeDegrees;
    latitudeMinutes = -latitudeMinutes;
  }
  const double latitude = *latitudeDegrees + latitudeMinutes / 60.0;
  const double longitude = *longitudeDegrees + longitudeMinutes / 60.0;
  // A double quote in a name (objects may hold one) is doubled, so it stays
  // inside its field.
  return quotedField(lineCallsign(stationLine)) + "," + quotedField(significantText(latitude, 15, decimalSeparator)) +
         "," + quotedField(significantText(longitude, 15, decimalSeparator));
}

}  // namespace orvanta
