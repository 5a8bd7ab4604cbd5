#include "aprs/AprsDecoder.h"

#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto result = decodeMonitorLine(c.line);
    ASSERT_TRUE(std::holds_alternative<PositionReport>(result)) << std::get<DecodeError>(result).message;
    const auto& r = std::get<PositionReport>(result);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.name, c.name);
    ASSERT_TRUE(r.latitude && r.longitude);
    EXPECT_NEAR(*r.latitude, c.latitude, 1e-9);
    EXPECT_NEAR(*r.longitude, c.longitude, 1e-9);
    EXPECT_EQ(r.course, c.course);
    EXPECT_EQ(r.speedKnots, c.speed);
    if (c.altitude) {
      ASSERT_TRUE(r.altitudeMetres);
      EXPECT_NEAR(*r.altitudeMetres, *c.altitude, 1e-9);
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
  };
  for (const char* line : bad) {
    EXPECT_TRUE(std::holds_alternative<DecodeError>(decodeMonitorLine(line))) << line;
  }
}

}  // namespace
}  // namespace orvanta::aprs
