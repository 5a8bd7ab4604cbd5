#pragma once

// A station's position as NMEA 0183 sentences, the way a GPS receiver writes
// them, so that gpsd and the programs that follow a GPS can follow a station.

#include "services/Services.h"

#include <string>
#include <string_view>

namespace orvanta {

// The XOR of the bytes between "$" and "*", and the same as two hex digits.
unsigned char nmeaChecksumValue(std::string_view body);
std::string nmeaChecksum(std::string_view body);

// "$GPRMC,...*hh\r\n": time, position, speed over ground, course, date.
std::string rmcSentence(const Fix& fix);
// "$GPGGA,...*hh\r\n": time, position, a GPS fix, altitude when known.
std::string ggaSentence(const Fix& fix);

}  // namespace orvanta
