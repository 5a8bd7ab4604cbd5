/*
 * Turns a fix into RMC and GGA sentences. The body is put together first, without "$" and
 * checksum, and finish() wraps it last because the checksum covers the whole of it. A value the
 * fix lacks leaves its field empty but keeps the commas, since readers find fields by counting
 * them.
 */
#include "geo/Nmea.h"

#include "common/Numbers.h"
#include "common/UtcTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvanta {

namespace {

// ddmm.mmmm,N or dddmm.mmmm,E: degrees and decimal minutes, then the hemisphere.
std::string coordinate(double degrees, int degreeDigits, char positive, char negative) {
  const double magnitude = std::fabs(degrees);
  // Rounded in ten-thousandths of a minute first, so 59.99996 minutes carry into the degree.
  const long long units = std::llround(magnitude * 60.0 * 10000.0);
  // Splitting the rounded integer keeps degrees and minutes consistent: -0.125 gives 75000 units,
  // so 0 whole degrees and 7.5 minutes, written 00007.5000,W.
  const long long whole = units / (60 * 10000);
  const double minutes = static_cast<double>(units % (60 * 10000)) / 10000.0;
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", degreeDigits, whole);
  std::string minutesText = fixedText(minutes, 4);
  // Pads to the seven characters of mm.mmmm; the min keeps the unsigned subtraction from wrapping
  // on a longer text.
  minutesText.insert(0, 7 - std::min<std::size_t>(7, minutesText.size()), '0');
  return text + minutesText + "," + (degrees < 0 ? negative : positive);
}

std::string finish(const std::string& body) { return "$" + body + "*" + nmeaChecksum(body) + "\r\n"; }

}  // namespace

unsigned char nmeaChecksumValue(std::string_view body) {
  unsigned char sum = 0;
  for (const char c : body) sum ^= static_cast<unsigned char>(c);
  return sum;
}

std::string nmeaChecksum(std::string_view body) {
  // Two hex digits and the terminating null; a byte never needs more.
  char text[3];
  std::snprintf(text, sizeof text, "%02X", nmeaChecksumValue(body));
  return text;
}

std::string rmcSentence(const Fix& fix) {
  const UtcTime t = utcTime(fix.utcSeconds);
  char time[32];
  char date[32];
  std::snprintf(time, sizeof time, "%02d%02d%02d.00", t.hour, t.minute, t.second);
  std::snprintf(date, sizeof date, "%02d%02d%02d", t.day, t.month, t.year % 100);
  std::string body = std::string("GPRMC,") + time + ",A," + coordinate(fix.latitude, 2, 'N', 'S') + "," +
                     coordinate(fix.longitude, 3, 'E', 'W') + ",";
  body += fix.speedKnots ? fixedText(*fix.speedKnots, 1) : "";
  body += ",";
  body += fix.courseDegrees ? fixedText(*fix.courseDegrees, 1) : "";
  body += std::string(",") + date + ",,,A";
  return finish(body);
}

std::string ggaSentence(const Fix& fix) {
  const UtcTime t = utcTime(fix.utcSeconds);
  char time[32];
  std::snprintf(time, sizeof time, "%02d%02d%02d.00", t.hour, t.minute, t.second);
  // Fix quality 1, 8 satellites and a dilution of 1.0 are constants, not taken from the fix.
  std::string body = std::string("GPGGA,") + time + "," + coordinate(fix.latitude, 2, 'N', 'S') + "," +
                     coordinate(fix.longitude, 3, 'E', 'W') + ",1,08,1.0,";
  body += fix.altitudeMetres ? fixedText(*fix.altitudeMetres, 1) + ",M" : ",M";
  body += ",0.0,M,,";
  return finish(body);
}

}  // namespace orvanta
