#pragma once

// The layout of a station line, the one home of its columns (counted from 1):
//
//   1       a space
//   2-12    callsign field, left-aligned; may end in "*"
//   13-23   not read
//   24-32   latitude text   DD.MM.mmN
//   33-34   two spaces
//   35-44   longitude text  DDD.MM.mmE
//
// When columns 33-34 are not two spaces, columns 31-36 hold a six-character
// Maidenhead locator instead of the two position texts.

#include <string>
#include <string_view>

namespace orvanta {

// Columns 2-12 without surrounding spaces and without one trailing "*":
// a field holding "G4ABC-9*" gives "G4ABC-9".
std::string lineCallsign(std::string_view line);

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
