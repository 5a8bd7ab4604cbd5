#include "aprs/AprsDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace orvanta::aprs {
namespace {

using Kind = PositionReport::Kind;

TEST(AprsDecoder, PositionReports) {
  const struct Case {
    const char* line;
    Kind kind;
    const char* name;
    double latitude;
    double longitude;
    std::optional<int> course;
    std::optional<double> speed;
    std::optional<double> altitude;
    bool killed;
  } cases[] = {
      // 51 deg 30.00 min = 51.5; 0 deg 7.50 min = 0.125
      {"G4ABC-9>APRS,WIDE1-1:!5130.00N/00007.50W>", Kind::Station, "G4ABC-9", 51.5, -0.125, {}, {}, {}, false},
      {"G4ABC>APRS:=3345.00S/15115.00E-088/036/A=001000", Kind::Station, "G4ABC", -33.75, 151.25, 88, 36.0,
       304.8, false},
      {"G4ABC>APRS:/092345z5130.00N/00007.50W>/A=-00100 low", Kind::Station, "G4ABC", 51.5, -0.125, {}, {},
       -30.48, false},
      {"G4ABC>APRS:@092345h5130.00N\\00007.50E>000/010", Kind::Station, "G4ABC", 51.5, 0.125, {}, 10.0, {},
       false},
      {"G4ABC>APRS:;REPEATER *111111z5104.50N/00118.00Wr145.600MHz", Kind::Object, "REPEATER", 51.075, -1.3, {},
       {}, {}, false},
      {"G4ABC>APRS:;REPEATER _111111z5104.50N/00118.00Wr", Kind::Object, "REPEATER", 51.075, -1.3, {}, {}, {},
       true},
      {"G4ABC>APRS:)FIELD!5112.00N/00105.00W;day", Kind::Item, "FIELD", 51.2, -1.0833333333333333, {}, {}, {},
       false},
      // Compressed: the example of the protocol reference, 49 30 N 72 45 W, 88 degrees.
      {"G4ABC>APRS:!/5L!!<*e7>7P[", Kind::Station, "G4ABC", 49.5, -72.75, 88, std::pow(1.08, 47) - 1, {}, false},
      // Compressed with the altitude in cs (GGA fix): 1.002^4610 feet.
      {"G4ABC>APRS:=/5L!!<*e7OS]3", Kind::Station, "G4ABC", 49.5, -72.75, {}, {},
       std::pow(1.002, 4610) * 0.3048, false},
      // Compressed object.
      {"G4ABC>APRS:;RACE     *111111z/5L!!<*e7> sT", Kind::Object, "RACE", 49.5, -72.75, {}, {}, {}, false},
      // Ambiguity: one blank digit puts the station at the centre of 0.1 minute,
      // and the longitude takes the latitude's ambiguity.
      {"G4ABC>APRS:!4903.5 N/07201.75W-", Kind::Station, "G4ABC", 49 + 3.55 / 60, -(72 + 1.75 / 60), {}, {}, {},
       false},
      {"G4ABC>APRS:!4903.  N/07201.  W-", Kind::Station, "G4ABC", 49 + 3.5 / 60, -(72 + 1.5 / 60), {}, {}, {},
       false},
      // Mic-E: 51 30.64 N (513PVT: north, +100, west), 1 23.45 W, 31 kn, 271 degrees, 100 m.
      {"G4ABC-9>513PVT,WIDE1-1:`w3Io(c>/\"4{}Hello", Kind::Station, "G4ABC-9", 51 + 30.64 / 60,
       -(1 + 23.45 / 60), 271, 31.0, 100.0, false},
      // Third party: the inner packet's station.
      {"G4ABC>APRS:}G4XYZ>APRS,TCPIP,G4ABC*:!5130.00N/00007.50W>", Kind::Station, "G4XYZ", 51.5, -0.125, {}, {},
       {}, false},
      // A weather station: its wind is not a course and speed.
      {"G4WX>APRS:@092345z5130.00N/00007.50W_090/010g015t068", Kind::Station, "G4WX", 51.5, -0.125, {}, {}, {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto result = decodeMonitorLine(c.line);
    ASSERT_TRUE(std::holds_alternative<PositionReport>(result)) << std::get<DecodeError>(result).message;
    const auto& r = std::get<PositionReport>(result);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.name, c.name);
    ASSERT_TRUE(r.latitude && r.longitude);
    // Compressed positions resolve to about a metre.
    EXPECT_NEAR(*r.latitude, c.latitude, 1e-5);
    EXPECT_NEAR(*r.longitude, c.longitude, 1e-5);
    EXPECT_EQ(r.course, c.course);
    if (c.speed) {
      ASSERT_TRUE(r.speedKnots);
      EXPECT_NEAR(*r.speedKnots, *c.speed, 1e-9);
    } else {
      EXPECT_FALSE(r.speedKnots);
    }
    if (c.altitude) {
      ASSERT_TRUE(r.altitudeMetres);
      EXPECT_NEAR(*r.altitudeMetres, *c.altitude, 1e-6);
    } else {
      EXPECT_FALSE(r.altitudeMetres);
    }
    EXPECT_EQ(r.killed, c.killed);
  }
}

TEST(AprsDecoder, LocatorInAStatusReport) {
  const auto result = decodeMonitorLine("G2LOC>APRS:>IO91lg/-hello");
  ASSERT_TRUE(std::holds_alternative<PositionReport>(result));
  const auto& r = std::get<PositionReport>(result);
  EXPECT_EQ(r.locator, "IO91lg");
  EXPECT_FALSE(r.latitude);
}

TEST(AprsDecoder, MalformedPacketsAreErrorsNotReports) {
  const char* bad[] = {
      "",
      "no header at all",
      "TOOLONGCALL>APRS:!5130.00N/00007.50W>",  // base callsign of 11 characters
      "G4ABC-16>APRS:!5130.00N/00007.50W>",     // SSID above 15
      "g4abc>APRS:!5130.00N/00007.50W>",        // lower case
      "G4ABC>APRS:!5130.00N/00007.50",          // truncated
      "G4ABC>APRS:!5190.00N/00007.50W>",        // 90 minutes
      "G4ABC>APRS:!9130.00N/00007.50W>",        // beyond the pole
      "G4ABC>APRS:!5130.00X/00007.50W>",        // no hemisphere
      "G4ABC>APRS:/12345z5130.00N/00007.50W>",  // short timestamp
      "G4ABC>APRS::G4XYZ    :a message",        // no position
      "G4ABC>APRS:;SHORT",                      // truncated object
      "G4ABC>APRS:)AB!5130.00N/00007.50W>",     // item name too short
      "G4ABC>APRS:>just a status",
      "G4ABC>APRS:!49 3.5 N/07201.75W-",         // a digit after a blank
      "G4ABC-9>513PV:`w3Io(c>/",                 // Mic-E destination too short
      "G4ABC-9>513PVT:`w3",                      // Mic-E information too short
      "G4ABC-9>5!3PVT:`w3Io(c>/",                // not a Mic-E destination character
      "G4ABC>APRS:}G4ABC>APRS:}G4ABC>APRS:}G4XYZ>APRS:!5130.00N/00007.50W>",  // nested too deep
  };
  for (const char* line : bad) {
    EXPECT_TRUE(std::holds_alternative<DecodeError>(decodeMonitorLine(line))) << line;
  }
}

}  // namespace
}  // namespace orvanta::aprs
