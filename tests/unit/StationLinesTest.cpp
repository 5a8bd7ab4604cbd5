#include "store/LogText.h"
#include "store/StationLines.h"
#include "store/StationStore.h"
#include "stations/StationLine.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::host {
namespace {

StoredStation at(const std::string& callsign, double latitude, double longitude) {
  StoredStation s;
  s.callsign = callsign;
  s.symbolTable = '/';
  s.symbolCode = '>';
  s.hasPosition = true;
  s.latitudeMinutes = static_cast<float>(latitude * 60);
  s.longitudeMinutes = static_cast<float>(longitude * 60);
  return s;
}

std::string columns(const std::string& line, std::size_t first, std::size_t last) {
  return lineColumns(line, Columns{first, last});
}

TEST(StationLine, WholeLineAtHome) {
  const std::string line = formatStationLine(at("G4ABC-9", 51.5, -0.125), {51.5, -0.125}, "12/12 10:00:00");
  EXPECT_EQ(line, " G4ABC-9     />        51.30.00N  000.07.50W      0.0    0      12/12 10:00:00");
}

// The host writes what the add-on reads: one layout, both ways.
TEST(StationLine, WhatTheHostWritesTheAddOnReads) {
  const struct Case {
    const char* callsign;
    double latitude;
    double longitude;
    const char* latitudeText;
    const char* longitudeText;
  } cases[] = {
      {"G4ABC", 51.5, -0.125, "51.30.00N", "000.07.50W"},
      {"VK2XYZ-12", -33.75, 151.25, "33.45.00S", "151.15.00E"},  // nine characters
      {"LU1A", -34.5, -58.375, "34.30.00S", "058.22.50W"},
      {"JA1B-1", 5.25, 9.5, "05.15.00N", "009.30.00E"},
      // 1 degree 5.00 minutes stays 05.00, not 04.99, and 59.999 minutes carry into the degree.
      {"G4EXA", 51.2, -(1 + 5.0 / 60), "51.12.00N", "001.05.00W"},
      {"G4EXB", 50 + 59.999 / 60, 0, "51.00.00N", "000.00.00E"},
  };
  for (const auto& c : cases) {
    const std::string line = formatStationLine(at(c.callsign, c.latitude, c.longitude), {51.0, 0.0}, "x");
    SCOPED_TRACE(line);
    EXPECT_EQ(lineCallsign(line), c.callsign);
    EXPECT_EQ(lineLatitudeText(line), c.latitudeText);
    EXPECT_EQ(lineLongitudeText(line), c.longitudeText);
    EXPECT_FALSE(isLocatorLine(line));
    EXPECT_EQ(positionKey(line), std::string(c.latitudeText) + "  " + c.longitudeText);
  }
  StoredStation located;
  located.callsign = "G2LOC";
  located.locator = "IO91LG";
  const std::string line = formatStationLine(located, {51.0, -1.0}, "t");
  EXPECT_EQ(lineCallsign(line), "G2LOC");
  EXPECT_TRUE(isLocatorLine(line));
  EXPECT_EQ(lineLocator(line), "IO91LG");
}

TEST(StationLine, LocatorLineHasTheLocatorInColumns31To36) {
  StoredStation s;
  s.callsign = "G2LOC";
  s.symbolTable = '/';
  s.symbolCode = '-';
  s.locator = "IO91LG";
  const std::string line = formatStationLine(s, {51.0, -1.0}, "t");
  EXPECT_EQ(columns(line, 2, 12), "G2LOC      ");
  EXPECT_EQ(columns(line, 24, 30), "       ");
  EXPECT_EQ(columns(line, 31, 36), "IO91LG");
  EXPECT_NE(columns(line, 33, 34), "  ");  // how a reader tells a locator line
  EXPECT_EQ(columns(line, 37, 44), "        ");
}

TEST(StationLine, OverlongNamesAreCutToKeepTheColumns) {
  const std::string line = formatStationLine(at("ABCDEFGHIJKLMN", 1, 1), {0, 0}, "t");
  EXPECT_EQ(columns(line, 2, 12), "ABCDEFGHIJK");
  EXPECT_EQ(columns(line, 24, 32), "01.00.00N");
}

TEST(StationLine, DistanceAndBearing) {
  // One degree of arc on a sphere of 6371 km is 111.19 km.
  EXPECT_NEAR(distanceKm({0, 0}, {1, 0}), 111.19, 0.01);
  EXPECT_NEAR(distanceKm({51, -1}, {51, -1}), 0.0, 1e-9);
  EXPECT_EQ(bearingDegrees({0, 0}, {1, 0}), 0);
  EXPECT_EQ(bearingDegrees({0, 0}, {0, 1}), 90);
  EXPECT_EQ(bearingDegrees({0, 0}, {-1, 0}), 180);
  EXPECT_EQ(bearingDegrees({0, 0}, {0, -1}), 270);
}

}  // namespace
}  // namespace orvanta::host

namespace orvanta::host {
namespace {

// A packet could send escape sequences to the terminal the host logs to.
TEST(LogText, ControlBytesFromTheAirAreWrittenOut) {
  const struct Case {
    std::string raw;
    const char* logged;
  } cases[] = {
      {"G4ABC>APRS:!plain text", "G4ABC>APRS:!plain text"},
      {"X>APRS:\x1b]0;owned\x07\x1b[2J", "X>APRS:\\x1B]0;owned\\x07\\x1B[2J"},
      {std::string("nul\0del\x7f csi\x9b end", 17), "nul\\x00del\\x7F csi\\x9B end"},
      {"back\\slash", "back\\\\slash"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // letters beyond ASCII stay
  };
  for (const auto& c : cases) EXPECT_EQ(logText(c.raw), c.logged) << c.logged;
}

// A list's text is kept while the store's count of changes holds, so every
// change to either list must move it, and a packet that changes nothing not.
TEST(StationStore, EveryChangeToTheListsIsCounted) {
  StationStore store;
  aprs::PositionReport heard;
  heard.name = "G4ABC";
  heard.latitude = 51.5;
  heard.longitude = -0.1;
  aprs::PositionReport object = heard;
  object.kind = aprs::PositionReport::Kind::Object;
  object.name = "REPEATER";
  aprs::PositionReport killed = object;
  killed.killed = true;

  std::uint64_t last = store.changes();
  const auto changed = [&] {
    const bool moved = store.changes() != last;
    last = store.changes();
    return moved;
  };
  store.apply(heard, 100);
  EXPECT_TRUE(changed()) << "a station heard";
  store.apply(heard, 100);
  EXPECT_TRUE(changed()) << "heard again";
  store.apply(object, 100);
  EXPECT_TRUE(changed()) << "an object";
  store.apply(killed, 100);
  EXPECT_TRUE(changed()) << "the object killed";
  store.apply(killed, 100);
  EXPECT_FALSE(changed()) << "a kill of nothing";
  EXPECT_FALSE(store.remove("NOBODY"));
  EXPECT_FALSE(changed()) << "removing nothing";
  EXPECT_TRUE(store.remove("G4ABC"));
  EXPECT_TRUE(changed()) << "removed";
  store.apply(heard, 100);
  changed();
  EXPECT_TRUE(store.expire(200, 60).size() == 1);
  EXPECT_TRUE(changed()) << "expired";
  EXPECT_TRUE(store.expire(200, 60).empty());
  EXPECT_FALSE(changed()) << "nothing expired";
  store.clear();
  EXPECT_TRUE(changed()) << "cleared";
}

// A station that sent only a locator was missing from the host's map: it
// stands at its square's centre, the square's size known for drawing it.
TEST(StationLine, ALocatorOnlyStationStandsAtItsSquaresCentre) {
  StoredStation s;
  s.callsign = "G2LOC";
  EXPECT_FALSE(positionOf(s).has_value());
  s.locator = "IO91WM";
  const auto where = positionOf(s);
  ASSERT_TRUE(where.has_value());
  EXPECT_NEAR(where->latitude, 51.5 + 1.25 / 60, 1e-4);
  EXPECT_NEAR(where->longitude, -0.125, 1e-4);
  EXPECT_EQ(locatorSquareDegrees("IO91WM"), (std::pair{2.5 / 60, 5.0 / 60}));
  EXPECT_EQ(locatorSquareDegrees("IO91"), (std::pair{1.0, 2.0}));
  // A position, once known, is where it stands.
  const StoredStation placed = at("G4ABC", 52.0, -1.0);
  EXPECT_NEAR(positionOf(placed)->latitude, 52.0, 1e-6);
}

}  // namespace
}  // namespace orvanta::host
