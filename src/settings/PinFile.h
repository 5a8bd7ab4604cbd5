#pragma once

// The pin file orvanta.pin: every station of the list that carries a
// latitude and longitude as "callsign","latitude","longitude" in decimal
// degrees, for import into a mapping program.

#include <optional>
#include <string>

namespace orvanta {

// The pin line of a station line: nothing for a locator line or a line
// whose degree columns hold no number. Decimal degrees to 15 significant
// digits with the given decimal mark.
std::optional<std::string> pinLine(const std::string& stationLine, char decimalSeparator);

}  // namespace orvanta
