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
      {"G4ABC>APRS:=3345.00S/15115.00E-088/036/A=001000", Kind::Station, "G4ABC", -33.75, 151.25, 88, 36.0, 304.8,
       false},
      {"G4ABC>APRS:/092345z5130.00N/00007.50W>/A=-00100 low",
       Kind::Station,
       "G4ABC",
       51.5,
       -0.125,
       {},
       {},
       -30.48,
       false},
      {"G4ABC>APRS:@092345h5130.00N\\00007.50E>000/010", Kind::Station, "G4ABC", 51.5, 0.125, {}, 10.0, {}, false},
      {"G4ABC>APRS:;REPEATER *111111z5104.50N/00118.00Wr145.600MHz",
       Kind::Object,
       "REPEATER",
       51.075,
       -1.3,
       {},
       {},
       {},
       false},
      {"G4ABC>APRS:;REPEATER _111111z5104.50N/00118.00Wr", Kind::Object, "REPEATER", 51.075, -1.3, {}, {}, {}, true},
      {"G4ABC>APRS:)FIELD!5112.00N/00105.00W;day", Kind::Item, "FIELD", 51.2, -1.0833333333333333, {}, {}, {}, false},
      // Compressed: the example of the protocol reference, 49 30 N 72 45 W, 88 degrees.
      {"G4ABC>APRS:!/5L!!<*e7>7P[", Kind::Station, "G4ABC", 49.5, -72.75, 88, std::pow(1.08, 47) - 1, {}, false},
      // Compressed with the altitude in cs (GGA fix): 1.002^4610 feet.
      {"G4ABC>APRS:=/5L!!<*e7OS]3",
       Kind::Station,
       "G4ABC",
       49.5,
       -72.75,
       {},
       {},
       std::pow(1.002, 4610) * 0.3048,
       false},
      // Compressed object.
      {"G4ABC>APRS:;RACE     *111111z/5L!!<*e7> sT", Kind::Object, "RACE", 49.5, -72.75, {}, {}, {}, false},
      // Ambiguity: one blank digit puts the station at the centre of 0.1 minute,
      // and the longitude takes the latitude's ambiguity.
      {"G4ABC>APRS:!4903.5 N/07201.75W-", Kind::Station, "G4ABC", 49 + 3.55 / 60, -(72 + 1.75 / 60), {}, {}, {}, false},
      {"G4ABC>APRS:!4903.  N/07201.  W-", Kind::Station, "G4ABC", 49 + 3.5 / 60, -(72 + 1.5 / 60), {}, {}, {}, false},
      // Mic-E: 51 30.64 N (513PVT: north, +100, west), 1 23.45 W, 31 kn, 271 degrees, 100 m.
      {"G4ABC-9>513PVT,WIDE1-1:`w3Io(c>/\"4{}Hello", Kind::Station, "G4ABC-9", 51 + 30.64 / 60, -(1 + 23.45 / 60), 271,
       31.0, 100.0, false},
      // Third party: the inner packet's station.
      {"G4ABC>APRS:}G4XYZ>APRS,TCPIP,G4ABC*:!5130.00N/00007.50W>",
       Kind::Station,
       "G4XYZ",
       51.5,
       -0.125,
       {},
       {},
       {},
       false},
      // A weather station: its wind is not a course and speed.
      {"G4WX>APRS:@092345z5130.00N/00007.50W_090/010g015t068", Kind::Station, "G4WX", 51.5, -0.125, {}, {}, {}, false},
      // Course unknown, speed known; lower-case hemispheres.
      {"G4ABC>APRS:!5130.00N/00007.50W>.../012", Kind::Station, "G4ABC", 51.5, -0.125, {}, 12.0, {}, false},
      {"G4ABC>APRS:!5130.00n/00007.50w>", Kind::Station, "G4ABC", 51.5, -0.125, {}, {}, {}, false},
      // Compressed: course byte 0 is north; a weather station's cs is its wind.
      {"G4ABC>APRS:!/5L!!<*e7>!P[", Kind::Station, "G4ABC", 49.5, -72.75, 360, std::pow(1.08, 47) - 1, {}, false},
      {"G4WX>APRS:=/5L!!<*e7_7P[", Kind::Station, "G4WX", 49.5, -72.75, {}, {}, {}, false},
      // Ambiguity of different levels in latitude (2) and longitude (4): the larger box.
      {"G4ABC>APRS:!4903.  N/072  .  W-", Kind::Station, "G4ABC", 49.5, -72.5, {}, {}, {}, false},
      {"G4ABC>APRS:!49  .  N/07201.75W-", Kind::Station, "G4ABC", 49.5, -72.5, {}, {}, {}, false},
      // !DAO!: a third decimal of the minutes (upper-case datum), or base-91
      // values spread over a hundredth of a minute (lower-case datum).
      {"G4ABC>APRS:!5130.00N/00007.50W>!W47!",
       Kind::Station,
       "G4ABC",
       51 + 30.004 / 60,
       -(7.507 / 60),
       {},
       {},
       {},
       false},
      {"G4ABC>APRS:!5130.00S/00007.50E>!w5X!",
       Kind::Station,
       "G4ABC",
       -(51 + (30 + 0.2 / 91) / 60),
       (7.5 + 0.55 / 91) / 60,
       {},
       {},
       {},
       false},
      // A compressed position takes its !DAO! too (the reference parsers' example).
      {"OH7LZB-9>APZMDR,WIDE2-2:!/0(yiTc5y>{2O http://aprs.fi/!w11!",
       Kind::Station,
       "OH7LZB-9",
       60.15273,
       24.66222,
       {},
       {},
       {},
       false},
      // Mic-E whose speed and course bytes a satellite collapsed into one blank.
      {"KD0KZE>TUPX9R,RS0ISS*:'yaIl -/]Greetings via ISS=",
       Kind::Station,
       "KD0KZE",
       45 + 8.92 / 60,
       -(93 + 9.45 / 60),
       {},
       {},
       {},
       false},
      // A base-91 telemetry block whose values read like a !DAO! adds nothing.
      {"G4ABC>APRS:!5130.00N/00007.50W>|!W12!!|", Kind::Station, "G4ABC", 51.5, -0.125, {}, {}, {}, false},
      // Text before the position: "!" within the first 40 characters.
      {"G4ABC>APRS:TheNet X1J4 (BBS)!5130.00N/00007.50W>", Kind::Station, "G4ABC", 51.5, -0.125, {}, {}, {}, false},
      // Raw GPS sentences: RMC with speed and course, GGA with altitude, GLL.
      {"G4GPS>GPS:$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
       Kind::Station,
       "G4GPS",
       48 + 7.038 / 60,
       11 + 31.0 / 60,
       84,
       22.4,
       {},
       false},
      {"G4GPS>GPS:$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
       Kind::Station,
       "G4GPS",
       48 + 7.038 / 60,
       11 + 31.0 / 60,
       {},
       {},
       545.4,
       false},
      // Fewer degree digits than the format's, leading zeros left out.
      {"G4GPS>GPS:$GPGLL,4916.45,N,731.12,W,225444,A",
       Kind::Station,
       "G4GPS",
       49 + 16.45 / 60,
       -(7 + 31.12 / 60),
       {},
       {},
       {},
       false},
      {"G4GPS>GPS:$GPGLL,4916.45,N,12311.12,W,225444,A",
       Kind::Station,
       "G4GPS",
       49 + 16.45 / 60,
       -(123 + 11.12 / 60),
       {},
       {},
       {},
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
  // A square of four characters stands for the subsquare beside its centre.
  const struct {
    const char* line;
    const char* locator;
    char table;
    const char* comment;
  } cases[] = {
      {"G2LOC>APRS:>IO91lg/-hello", "IO91lg", '/', "hello"},
      {"G2LOC>APRS:>IO91SX/G", "IO91SX", '/', ""},
      {"G2LOC>APRS:>DO21/-hello", "DO21ll", '/', "hello"},
      {"G2LOC>APRS:>DO21A- overlay", "DO21ll", 'A', " overlay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto result = decodeMonitorLine(c.line);
    ASSERT_TRUE(std::holds_alternative<PositionReport>(result)) << std::get<DecodeError>(result).message;
    const auto& r = std::get<PositionReport>(result);
    EXPECT_EQ(r.locator, c.locator);
    EXPECT_EQ(r.symbolTable, c.table);
    EXPECT_EQ(r.comment, c.comment);
    EXPECT_FALSE(r.latitude);
  }
}

// Raw GPS sentences carry no symbol: a GPSxyz, SPCxyz or SYMxyz destination
// names one, by series letters or by number.
TEST(AprsDecoder, SymbolsComeFromWhereThePacketPutsThem) {
  const std::string rmc = ":$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
  const struct {
    std::string line;
    char table;
    char code;
    const char* comment;
  } cases[] = {
      {"G4GPS>GPS" + rmc, '/', '/', ""},  // none named
      {"G4GPS>GPSBB" + rmc, '/', '!', ""},
      {"G4GPS>GPSOP" + rmc, '\\', '/', ""},
      {"G4GPS>GPSP7" + rmc, '/', '7', ""},
      {"G4GPS>GPSAZ" + rmc, '\\', 'Z', ""},
      {"G4GPS>GPSMV" + rmc, '/', '>', ""},
      {"G4GPS>GPSDX" + rmc, '\\', '`', ""},
      {"G4GPS>SPCLJ-3" + rmc, '/', 'j', ""},
      {"G4GPS>SYMQ4" + rmc, '\\', '~', ""},
      {"G4GPS>GPSNVE" + rmc, 'E', '>', ""},  // an overlay on the alternate table
      {"G4GPS>GPSC65" + rmc, '/', 'a', ""},
      {"G4GPS>GPSE01" + rmc, '\\', '!', ""},
      {"G4GPS>GPSC95" + rmc, '/', '/', ""},  // beyond the 94 symbols
      {"G4GPS>GPSXY" + rmc, '/', '/', ""},   // no such series
      {"G4GPS>GPSBZ" + rmc, '/', '/', ""},   // beyond its series
      // Mic-E collapsed by a satellite: the symbol comes a byte early.
      {"KD0KZE>TUPX9R,RS0ISS*:'yaIl -/]Greetings via ISS=", '/', '-', "]Greetings via ISS="},
      // A destination symbol is for packets without one of their own.
      {"G4ABC>GPSBB:!5130.00N/00007.50W>", '/', '>', ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto result = decodeMonitorLine(c.line);
    ASSERT_TRUE(std::holds_alternative<PositionReport>(result)) << std::get<DecodeError>(result).message;
    const auto& r = std::get<PositionReport>(result);
    EXPECT_EQ(r.symbolTable, c.table);
    EXPECT_EQ(r.symbolCode, c.code);
    EXPECT_EQ(r.comment, c.comment);
  }
}

// The DAO field leaves the comment, whatever it adds.
TEST(AprsDecoder, DaoLeavesTheComment) {
  const auto result = decodeMonitorLine("G4ABC>APRS:!5130.00N/00007.50W>hello !W  ! there");
  ASSERT_TRUE(std::holds_alternative<PositionReport>(result));
  const auto& r = std::get<PositionReport>(result);
  EXPECT_EQ(r.comment, "hello  there");
  EXPECT_DOUBLE_EQ(*r.latitude, 51.5);
}

TEST(AprsDecoder, SendersFollowTheRuleOfTheirOrigin) {
  const struct {
    const char* sender;
    bool radio;
    bool aprsIs;
  } cases[] = {
      {"G4ABC", true, true},       {"G4ABC-15", true, true},     {"G4ABC-16", false, true},
      {"G4ABC-S", false, true},    {"DL1ABC-AL", false, true},   {"VE3ABCDEF", false, true},
      {"DL1ABCD-1", false, true},  {"DL1ABCDE-1", false, false}, {"G4ABC-", false, false},
      {"-1", false, false},        {"G4ABC-1-2", false, false},  {"g4abc", false, false},
      {"G4ABC-ABC", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sender);
    const std::string line = std::string(c.sender) + ">APRS:!5130.00N/00007.50W>";
    EXPECT_EQ(std::holds_alternative<PositionReport>(decodeMonitorLine(line, Origin::Radio)), c.radio);
    EXPECT_EQ(std::holds_alternative<PositionReport>(decodeMonitorLine(line, Origin::AprsIs)), c.aprsIs);
  }
  // A third-party packet's inner sender comes from the Internet side.
  const auto inner = decodeMonitorLine("G4ABC>APRS:}DL1ABC-AL>APRS,TCPIP,G4ABC*:!5130.00N/00007.50W>");
  ASSERT_TRUE(std::holds_alternative<PositionReport>(inner));
  EXPECT_EQ(std::get<PositionReport>(inner).name, "DL1ABC-AL");
}

TEST(AprsDecoder, MalformedPacketsAreErrorsNotReports) {
  const char* bad[] = {
      "", "no header at all",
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
      "G4ABC>APRS:!49 3.5 N/07201.75W-",                                      // a digit after a blank
      "G4ABC-9>513PV:`w3Io(c>/",                                              // Mic-E destination too short
      "G4ABC-9>513PVT:`w3",                                                   // Mic-E information too short
      "G4ABC-9>5!3PVT:`w3Io(c>/",                                             // not a Mic-E destination character
      "G4ABC>APRS:}G4ABC>APRS:}G4ABC>APRS:}G4XYZ>APRS:!5130.00N/00007.50W>",  // nested too deep
      // Damaged Mic-E packets are refused, not placed elsewhere.
      "G4ABC-9>513PVT:` 3Io(c>/",     // a blank as the longitude degrees
      "G4ABC-9>513AVT:`w3Io(c>/",     // A-K mean nothing in characters 4-6
      "G4ABC-9>51LPVT:`w3Io(c>/",     // a digit after a hidden one
      "G4ABC-9>5L3PVT:`w3Io(c>/",     // a hidden degree digit
      "G4ABC-9>517PVT:`w3Io(c>/",     // 70 minutes
      "G4ABC-9>513PVT:`w3Io(c>a",     // not a symbol table
      "G4ABC-9>513PVT:`w3Io)\x7f>/",  // course 399: a byte lost on the way
      "G4ABC-9>513PVT:`wxIo(c>/",     // longitude minutes beyond their range
      "KD0KZE>TUPX9R:'yaIl -a]",      // collapsed, and still no symbol table
      "KD0KZE>TUPX9R:'yaIl-/",        // collapsed into nothing: too short
      // Raw GPS: a wrong checksum, no valid fix.
      "G4GPS>GPS:$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*00",
      "G4GPS>GPS:$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7D",
      "G4GPS>GPS:$GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,*46",
      "G4GPS>GPS:$GPGLL,4916.45,N,12311.12,W,225444,V",
      "G4GPS>GPS:$GPGGA,123519,4807.038,N,01131.000,E,99999999999,08,0.9,545.4,M,46.9,M,,",  // no such fix
      "G4GPS>GPS:$GPRMC,123519,A,4807.038,X,01131.000,E,,,230394,,",
      "G4ULT>APRS:$ULTW0031003702CE0069----000086A00001----011901CC00000005",
      // "!" beyond the 40th character, or followed by no position.
      "G4ABC>APRS:This beacon text runs on far too long before!5130.00N/00007.50W>", "G4ABC>APRS:Hello! nothing here",
      "G4ABC>APRS::G4XYZ    :meet at!5130.00N/00007.50W>",  // a message, not a position
  };
  for (const char* line : bad) {
    EXPECT_TRUE(std::holds_alternative<DecodeError>(decodeMonitorLine(line))) << line;
  }
}

}  // namespace
}  // namespace orvanta::aprs
