/*
 * Checks the tracked-station table from adding a callsign to drawing, saving and exporting its
 * track. A waypoint enters the table through a station line's callsign, and the toolbar, the
 * window, the drawing and the exporter then work from the same slots. The host, dialogs and event
 * loop are fakes that record calls, messages and yields, and the tests compare those records as
 * well as the table. Work queued in the event loop runs at a yield, which is how the tests change
 * the table or press a button in the middle of an update.
 */
#include "stations/StationLine.h"
#include "tracking/TrackDrawing.h"
#include "tracking/TrackExport.h"
#include "tracking/TrackedStationFile.h"
#include "tracking/TrackedStations.h"
#include "tracking/TrackingToolbar.h"
#include "tracking/TrackingWindow.h"

#include "../fakes/FakeHost.h"
#include "../fakes/FakeServices.h"
#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace orvanta {
namespace {

// The members refer to one another, so their order matters: the toolbar is built on the host and
// status text, and the table on the toolbar and the rest. Tests that build a second table pass it
// the same toolbar, status and fakes, so their output lands in the same places.
class TrackingTest : public ::testing::Test {
 protected:
  testing::FakeHost host;
  testing::FakeDialogs dialogs;
  testing::FakeEventLoop events;
  TextControl status;
  TrackingToolbar toolbar{host, status};
  TrackedStations table{host, toolbar, status, dialogs, events};

  // A station line whose callsign field holds `callsign`.
  static std::string lineOf(const std::string& callsign) { return beaconLine(callsign, "51.30.00N", "000.07.50W"); }

  // Adds the station, then feeds it points 0.01 degrees of latitude apart on one meridian. The
  // longitude -0.125 is exact in binary, so later comparisons need no tolerance for it. With 0
  // waypoints the station is tracked but has no track.
  void track(const std::string& callsign, int waypoints, float height = 100.f) {
    table.addStationToTracking(callsign);
    for (int i = 0; i < waypoints; ++i) {
      table.recordWaypoint(lineOf(callsign), 51.5f + 0.01f * static_cast<float>(i), -0.125f, height);
    }
  }
};

TEST_F(TrackingTest, HundredAndOneStationsFitAndOneMoreIsRefused) {
  // Indexes 0 to 100 fill 101 slots, one more than the "max 100" the refusal names. Both the limit
  // and the wording are pinned here.
  for (int i = 0; i < 101; ++i) table.addStationToTracking("S" + std::to_string(i));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(status.text(), "S100 Added to Tracking");
  EXPECT_EQ(table.findTrackedStation("S100"), 100);

  table.addStationToTracking("ONE-MORE");
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Unable to add any more stations, max 100"});
  EXPECT_EQ(status.text(), "S100 Added to Tracking");  // status left as it was
  EXPECT_EQ(table.findTrackedStation("ONE-MORE"), -1);
  EXPECT_EQ(toolbar.trackedChoice.count(), 101);  // the refresh still ran
}

TEST_F(TrackingTest, LookUpsAreExactAndCaseSensitive) {
  table.addStationToTracking("G4ABC");
  // The repeat is refused with a message and takes no slot, which is why the lower-case callsign
  // further down lands in slot 1.
  table.addStationToTracking("G4ABC");
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Already tracking G4ABC"});
  EXPECT_EQ(table.findTrackedStation("g4abc"), -1);
  EXPECT_EQ(table.findTrackedStation("G4ABC "), -1);
  table.addStationToTracking("g4abc");  // a different station
  EXPECT_EQ(table.findTrackedStation("g4abc"), 1);
  // A slot not in use gives an empty callsign, so callers can walk the slots without looking at
  // the in-use flag.
  EXPECT_EQ(table.getValidCallsign(2), "");
}

// Stopping only takes the slot out of use. The old points stay until the next station takes the
// slot, and that add must reset the count or C would inherit A's three points.
TEST_F(TrackingTest, StoppedSlotIsReusedAndStartsEmpty) {
  track("A", 3);
  track("B", 2);
  table.deleteStation("A");
  EXPECT_EQ(status.text(), "Stopped Tracking A");
  EXPECT_EQ(table.slot(0).inUse, 0);
  EXPECT_EQ(table.slot(0).waypointCount, 3);  // kept but no longer drawn
  table.addStationToTracking("C");
  // The first free slot wins: C goes to slot 0, ahead of B in slot 1, so slot order is not the
  // order of adding.
  EXPECT_EQ(table.findTrackedStation("C"), 0);
  EXPECT_EQ(table.slot(0).waypointCount, 0);

  // The status reports a stop even when the callsign was not in the table. Clearing a track
  // differs: an unknown callsign leaves the status as it was.
  table.deleteStation("NOT-TRACKED");
  EXPECT_EQ(status.text(), "Stopped Tracking NOT-TRACKED");
}

TEST_F(TrackingTest, ClearingTracks) {
  track("A", 3);
  status.setText("before");
  table.clearStationTrack("NOT-TRACKED");
  EXPECT_EQ(status.text(), "before");
  table.clearStationTrack("A");
  EXPECT_EQ(status.text(), "Track cleared for A");
  EXPECT_EQ(table.slot(0).waypointCount, 0);

  // A table with no stations still reports the clearing, so the message does not depend on there
  // being a track.
  TrackedStations empty{host, toolbar, status, dialogs, events};
  empty.clearAllStationTracks();
  EXPECT_EQ(status.text(), "All Tracks Cleared");
}

TEST_F(TrackingTest, WaypointLimitIs1001) {
  // Points 0 to 1000 fit, which makes 1001, while the message speaks of 1000. The next point is
  // dropped and the count stays, so the last stored point is still the one at index 1000.
  track("G4ABC-9", 1001, 45.f);
  EXPECT_EQ(table.slot(0).waypointCount, 1001);
  EXPECT_DOUBLE_EQ(table.slot(0).waypoints[1000].longitude, static_cast<double>(-0.125f));
  EXPECT_FLOAT_EQ(table.slot(0).waypoints[0].height, 45.f);
  table.recordWaypoint(lineOf("G4ABC-9"), 1.f, 2.f, 3.f);
  EXPECT_EQ(table.slot(0).waypointCount, 1001);
  EXPECT_EQ(status.text(), "Station G4ABC-9 Has Exceeded the Max 1000 Waypoints for tracking");

  // The status is blanked first, so the check shows that a line from an untracked station is
  // ignored without a message.
  status.setText("");
  table.recordWaypoint(lineOf("UNTRACKED"), 1.f, 2.f, 3.f);
  EXPECT_EQ(status.text(), "");
}

TEST_F(TrackingTest, RefreshPassesCallsignsToTheHostAndSortsCombo4) {
  table.addStationToTracking("G4XYZ");
  // The empty callsign is an entry like the others: it is passed to the host and appears in the
  // sorted list.
  table.addStationToTracking("");
  table.addStationToTracking("g4abc");
  // Each add above already ran a refresh, so the log is emptied to leave only the calls of the
  // refresh under test.
  host.calls.clear();
  const int yieldsBefore = events.yields;
  toolbar.speed.setText("10.0 Knt");
  table.refreshTrackedStations();
  EXPECT_EQ(events.yields, yieldsBefore + 1);
  // The host gets the callsigns in slot order after one clear. The choice list is sorted without
  // regard to case: by byte value "G4XYZ" would come before "g4abc".
  const std::vector<std::string> calls = {"ClearTrackedCallsigns", "AddTrackedCallsign G4XYZ", "AddTrackedCallsign ",
                                          "AddTrackedCallsign g4abc"};
  EXPECT_EQ(host.calls, calls);
  EXPECT_EQ(toolbar.trackedChoice.entries(), (std::vector<std::string>{"", "g4abc", "G4XYZ"}));
  // A refresh also blanks the speed text and the course arrow, since they belonged to a station
  // chosen before the list was rebuilt.
  EXPECT_EQ(toolbar.speed.text(), "");
  EXPECT_EQ(toolbar.course.visible(), CourseButton::NoCourse);
}

TEST_F(TrackingTest, RefreshReadsTheTableAfterItsYield) {
  table.addStationToTracking("A");
  // The queued change runs inside the refresh's yield. Had the callsigns been copied before
  // yielding, the choice list would still show "A".
  events.pending.push_back([&] { table.slot(0).callsign = "CHANGED"; });
  table.refreshTrackedStations();
  EXPECT_EQ(toolbar.trackedChoice.entries(), std::vector<std::string>{"CHANGED"});
}

class TrackedFileTest : public TrackingTest {
 protected:
  testing::TempDir dir;
};

TEST_F(TrackedFileTest, RoundTripKeepsOrderAndOddCallsigns) {
  // Only the callsign with a comma is quoted, because a comma separates entries in this file. A
  // quote in the middle of a callsign is written as it stands.
  for (const char* c : {"G4ABC-9", "A,B", "SAY\"HI", "", "M0XYZ"}) table.addStationToTracking(c);
  saveTrackersToDisk(table, dir.path(), dialogs);
  EXPECT_EQ(dir.read("orvanta.sta"), "G4ABC-9\r\n\"A,B\"\r\nSAY\"HI\r\nM0XYZ\r\n");  // the empty one is left out

  TrackedStations reloaded{host, toolbar, status, dialogs, events};
  loadTrackedStations(reloaded, dir.path(), dialogs);
  // Leaving out the empty callsign closes the gap: M0XYZ was in slot 4 and comes back in slot 3.
  // Order survives a round trip, slot numbers need not.
  for (std::int16_t i = 0; i < 4; ++i) {
    EXPECT_EQ(reloaded.getValidCallsign(i), (std::vector<std::string>{"G4ABC-9", "A,B", "SAY\"HI", "M0XYZ"}[i]));
  }
  EXPECT_EQ(status.text(), "M0XYZ Added to Tracking");
}

TEST_F(TrackedFileTest, HandEditedFiles) {
  // Commas and line ends both separate callsigns, LF works as well as CR LF, and the spaces around
  // M0AAA are trimmed.
  dir.write("ORVANTA.STA", "G4ABC, G4XYZ\r\n\r\n  M0AAA  \nG4ABC\n");  // upper-case name, blank line, repeat
  loadTrackedStations(table, dir.path(), dialogs);
  EXPECT_EQ(table.findTrackedStation("G4ABC"), 0);
  EXPECT_EQ(table.findTrackedStation("G4XYZ"), 1);
  EXPECT_EQ(table.findTrackedStation("M0AAA"), 2);
  EXPECT_EQ(table.getValidCallsign(3), "");  // the blank line tracked nothing
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Already tracking G4ABC"});
}

// A file of 100,000 callsigns raised 100,000 boxes before the window showed.
TEST_F(TrackedFileTest, RefusalsAreSaidOnceWithHowManyWereLeftOut) {
  std::string content;
  // The first G4REP is added and 999 are refused: one in the message, 998 in its count. That
  // leaves 100 slots for S0 to S99, so 1900 of the 2000 are refused, one in the message and 1899
  // in its count.
  for (int i = 0; i < 1000; ++i) content += "G4REP\r\n";
  for (int i = 0; i < 2000; ++i) content += "S" + std::to_string(i) + "\r\n";
  dir.write("orvanta.sta", content);
  const int yields = events.yields;
  loadTrackedStations(table, dir.path(), dialogs);
  EXPECT_EQ(dialogs.messages,
            (std::vector<std::string>{"Already tracking G4REP\r998 more repeated entries were left out.",
                                      "Unable to add any more stations, max 100\r1899 more entries were left out."}));
  EXPECT_EQ(table.getValidCallsign(100), "S99");
  EXPECT_EQ(host.tracked.size(), 101u);
  EXPECT_EQ(events.yields, yields + 1);  // the host is told once
  EXPECT_EQ(status.text(), "S99 Added to Tracking");

  TrackedStations fresh{host, toolbar, status, dialogs, events};
  dialogs.messages.clear();
  dir.write("orvanta.sta", "G4ABC\r\n" + std::string(70000, 'X') + "\r\n");
  loadTrackedStations(fresh, dir.path(), dialogs);
  EXPECT_EQ(fresh.getValidCallsign(0), "");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "The tracked stations could not be loaded. Cannot read " + dir.file("orvanta.sta") +
                                     ": line 2 is longer than 65536 characters");
}

TEST_F(TrackedFileTest, NoFileEmptyFileAndFailedWrite) {
  // A missing file is the normal first start and raises no message. Saving an empty table still
  // creates the file, with no bytes in it.
  loadTrackedStations(table, dir.path(), dialogs);
  EXPECT_TRUE(dialogs.messages.empty());
  saveTrackersToDisk(table, dir.path(), dialogs);
  EXPECT_EQ(dir.read("orvanta.sta"), "");
  loadTrackedStations(table, dir.path(), dialogs);
  EXPECT_EQ(table.getValidCallsign(0), "");

  testing::TempDir blocked;
  // A folder already bears the file's name, so the write cannot put a file there and must be
  // reported.
  std::filesystem::create_directory(blocked.file("orvanta.sta"));
  table.addStationToTracking("G4ABC");
  saveTrackersToDisk(table, blocked.path(), dialogs);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("could not be saved"), std::string::npos);
}

TEST(TrackColours, FadeLevelsAndShades) {
  const struct Case {
    std::int16_t n;
    std::int16_t fade;
  } fades[] = {{0, 255}, {1, 240}, {2, 225}, {16, 15}, {17, 0}, {100, 0}};
  for (const auto& c : fades) EXPECT_EQ(fadeLevel(c.n), c.fade) << c.n;

  // Colours are packed as red + 256 * green + 65536 * blue, so 65535 is red and green at 255.
  // Black has no channel to dim, so it brightens instead: at n = 1 each channel is 255 - 240 = 15.
  EXPECT_EQ(trackColour(65535, 0), 65535);      // yellow, full
  EXPECT_EQ(trackColour(255, 1), 240);          // red 240
  EXPECT_EQ(trackColour(65280, 2), 225 * 256);  // green 225
  EXPECT_EQ(trackColour(16777215, 17), 0);      // white fades to black
  EXPECT_EQ(trackColour(0, 0), 0);              // black starts black
  EXPECT_EQ(trackColour(0, 17), 16777215);      // and ends white
  EXPECT_EQ(trackColour(0, 1), 15 + 256 * 15 + 65536 * 15);
  EXPECT_EQ(baseColour(-1), 0);  // no colour selected: black
}

class TrackDrawingTest : public TrackingTest {
 protected:
  // Picks one kind of command out of the host's mixed drawing list and keeps the order in which
  // they were sent. The tests rely on that order when they index the result.
  std::vector<DrawLineSegment> lines() const {
    std::vector<DrawLineSegment> out;
    for (const auto& c : host.drawings) {
      if (const auto* l = std::get_if<DrawLineSegment>(&c)) out.push_back(*l);
    }
    return out;
  }
  std::vector<DrawLabel> labels() const {
    std::vector<DrawLabel> out;
    for (const auto& c : host.drawings) {
      if (const auto* t = std::get_if<DrawLabel>(&c)) out.push_back(*t);
    }
    return out;
  }
};

TEST_F(TrackDrawingTest, OrdinalMovesAfterEachTracksFirstSegment) {
  track("ONE", 1);  // draws nothing and does not move the ordinal
  track("A", 3);
  track("B", 3);
  // Three points make two segments. A is drawn with n = 0 then 1, and B with n = 1 then 2, which
  // gives red 255, 240, 240, 225. Colour index 1 is red, and width index 4 is sent as width 5.
  drawTracks(table, host, TrackStyle{1, 4, false});
  ASSERT_FALSE(host.drawings.empty());
  EXPECT_EQ(host.drawings.front(), DrawCommand(DrawLineWidth{5}));
  std::vector<std::int32_t> colours;
  for (const auto& l : lines()) colours.push_back(l.colour);
  EXPECT_EQ(colours, (std::vector<std::int32_t>{255, 240, 240, 225}));
  // Minutes of arc, longitude first.
  EXPECT_FLOAT_EQ(lines()[0].lon1, -7.5f);
  // The degrees are multiplied as double and narrowed to float afterwards, so the expected value
  // is formed in the same order.
  EXPECT_FLOAT_EQ(lines()[0].lat1, static_cast<float>(static_cast<double>(51.5f) * 60.0));
  EXPECT_EQ(lines()[0].reserved, 0);
}

TEST_F(TrackDrawingTest, SeventeenthTrackFadesToBlackOrWhite) {
  for (int i = 0; i < 18; ++i) track("T" + std::to_string(i), 3);
  drawTracks(table, host, TrackStyle{0, 0, false});
  const auto l = lines();
  // Eighteen tracks of two segments each make 36. The count is asserted because the 17th track is
  // read below at indexes 32 and 33.
  ASSERT_EQ(l.size(), 36u);
  EXPECT_EQ(l[32].colour, trackColour(65535, 16));  // 17th track, first segment: n = 16
  EXPECT_EQ(l[33].colour, 0);                       // then n = 17: black
  host.drawings.clear();
  drawTracks(table, host, TrackStyle{4, 0, false});
  EXPECT_EQ(lines()[33].colour, 16777215);  // Black base: white
}

TEST_F(TrackDrawingTest, LabelsOnlyForRealHeightsAndOnlyWhenAsked) {
  table.addStationToTracking("A");
  // Four points, of which only the last qualifies for a label. Its position is in minutes of arc:
  // -1 * 60 = -60 and 51 * 60 = 3060.
  for (float h : {100.f, 0.f, -99999.f, 152.f}) table.recordWaypoint(lineOf("A"), 51.f, -1.f, h);
  drawTracks(table, host, TrackStyle{1, 0, true});
  const auto t = labels();
  ASSERT_EQ(t.size(), 1u);  // waypoint 0 is never labelled; 0 and -99999 get none
  EXPECT_EQ(t[0].text, "152");
  EXPECT_EQ(t[0], (DrawLabel{"152", -60.f, 3060.f, 0, "", 0, true, false, false, false}));
  host.drawings.clear();
  drawTracks(table, host, TrackStyle{1, 0, false});
  EXPECT_TRUE(labels().empty());
}

// The width sent is the index plus one, so -1 for no selection becomes 0. With no station tracked,
// the width is the only command.
TEST_F(TrackDrawingTest, NoWidthSelectedSendsZero) {
  drawTracks(table, host, TrackStyle{-1, -1, true});
  EXPECT_EQ(host.drawings, std::vector<DrawCommand>{DrawLineWidth{0}});
}

TEST_F(TrackDrawingTest, StoppedAndClearedStationsAreNotDrawn) {
  track("A", 3);
  track("B", 3);
  table.deleteStation("A");
  table.clearStationTrack("B");
  // B gets one point after the clearing, and a single point makes no segment. A still holds three
  // points, so it is the slot's in-use flag that keeps it off the map.
  table.recordWaypoint(lineOf("B"), 1.f, 1.f, 0.f);
  drawTracks(table, host, TrackStyle{1, 0, true});
  EXPECT_TRUE(lines().empty());
}

// Each arrow covers 90 degrees and includes its lower bound: 45 to 134 is Right, and Up runs from
// 315 through 360 to 44. Only -1 means no course; another negative value such as -5 falls to Up.
TEST(CourseArrow, Boundaries) {
  const struct Case {
    std::int16_t course;
    CourseButton button;
  } cases[] = {
      {0, CourseButton::Up},     {44, CourseButton::Up},    {45, CourseButton::Right}, {134, CourseButton::Right},
      {135, CourseButton::Down}, {224, CourseButton::Down}, {225, CourseButton::Left}, {314, CourseButton::Left},
      {315, CourseButton::Up},   {359, CourseButton::Up},   {360, CourseButton::Up},   {-1, CourseButton::NoCourse},
      {-5, CourseButton::Up},
  };
  for (const auto& c : cases) EXPECT_EQ(courseButtonFor(c.course), c.button) << c.course;
}

// One knot is about 1.151 mph and 1.852 km/h, so 10 knots give 11.5 and 18.5 after rounding to one
// decimal.
TEST(SpeedText, ThreeUnits) {
  EXPECT_EQ(speedText(10.f), "10.0 Knt   11.5 Mph   18.5 Km");
  EXPECT_EQ(speedText(0.f), "0.0 Knt   0.0 Mph   0.0 Km");
}

TEST_F(TrackingTest, ShowMobileInfo) {
  status.setText("");
  toolbar.showMobileInfo("NOBODY");
  EXPECT_EQ(status.text(), "No Mobile Information for Station NOBODY");
  EXPECT_EQ(toolbar.course.visible(), CourseButton::NoCourse);

  // This station has a course but no speed, and it shows neither. Unlike the unknown station, it
  // also leaves the status text alone.
  HostStation parked;
  parked.Callsign = "PARKED";
  parked.Course = 90;
  host.stations["PARKED"] = parked;  // no speed
  status.setText("unchanged");
  toolbar.trackedChoice.setText("other");
  toolbar.showMobileInfo("PARKED");
  EXPECT_EQ(toolbar.speed.text(), "");
  EXPECT_EQ(toolbar.course.visible(), CourseButton::NoCourse);
  EXPECT_EQ(status.text(), "unchanged");
  EXPECT_EQ(toolbar.trackedChoice.text(), "other");

  HostStation mobile = parked;
  mobile.Callsign = "MOBILE";
  mobile.Speed = 10.f;
  host.stations["MOBILE"] = mobile;
  toolbar.trackedChoice.addItem("MOBILE");
  // With the handler connected, selecting the entry is enough to fill the toolbar, as when a user
  // picks it. The course of 90 copied from the parked station now shows as Right.
  toolbar.trackedChoice.onSelect = [&] { toolbar.trackedStationChosen(); };
  toolbar.trackedChoice.select(0);
  EXPECT_EQ(toolbar.speed.text(), "10.0 Knt   11.5 Mph   18.5 Km");
  EXPECT_EQ(toolbar.course.visible(), CourseButton::Right);
  EXPECT_EQ(toolbar.trackedChoice.text(), "MOBILE");
}

class TrackingWindowTest : public TrackingTest {
 protected:
  int saves = 0;
  bool closed = false;
  // The window leaves saving and closing to callbacks, so the tests can count saves and see the
  // close without a file or a real window.
  TrackingWindow window{table, dialogs, events, [this] { ++saves; }};
  void SetUp() override {
    window.close = [this] { closed = true; };
    window.opened();
  }
};

TEST_F(TrackingWindowTest, AddTakesNineCharactersTrimmedAndUpperCased) {
  // The length is checked on the text as typed, before trimming: one space, seven characters and
  // one space make the nine allowed.
  window.callsignText.setText(" g4abc-9 ");  // nine characters, spaces counted
  window.addPressed();
  EXPECT_EQ(table.findTrackedStation("G4ABC-9"), 0);
  EXPECT_EQ(window.callsigns.lines(), std::vector<std::string>{"G4ABC-9"});
  EXPECT_EQ(window.callsignText.text(), " g4abc-9 ");  // the text box keeps its text

  window.callsignText.setText("G4ABCDE-10");  // ten
  window.addPressed();
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Max Characters 9"});
  EXPECT_EQ(table.getValidCallsign(1), "");

  window.callsignText.setText("");
  window.addPressed();  // tracks the empty callsign, not listed
  EXPECT_EQ(table.findTrackedStation(""), 1);
  EXPECT_EQ(window.callsigns.count(), 1);
  EXPECT_EQ(saves, 0);  // Add does not write the file

  // Nine characters, ten bytes: characters count. a-z become capitals,
  // other letters stay as typed.
  window.callsignText.setText(
      "dl1\xC3\xA4"
      "bc-12");
  window.addPressed();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(table.findTrackedStation("DL1\xC3\xA4"
                                     "BC-12"),
            2);
}

TEST_F(TrackingWindowTest, DeleteClearAndClose) {
  track("A", 3);
  track("B", 3);
  // The stations were added straight to the table, so the window must be opened again to list
  // them. That leaves nothing selected and both buttons disabled.
  window.opened();
  EXPECT_FALSE(window.deleteButton.enabled());
  EXPECT_FALSE(window.clearTrackButton.enabled());
  window.callsigns.select(0);
  window.callsignSelected();
  EXPECT_TRUE(window.deleteButton.enabled());
  EXPECT_TRUE(window.clearTrackButton.enabled());

  // Only the selection changes here, and the press acts on the line selected at that moment.
  // Clearing B also empties its track before the Delete that follows.
  window.callsigns.select(1);
  window.clearTrackPressed();
  EXPECT_EQ(status.text(), "Track cleared for B");
  window.deletePressed();
  EXPECT_EQ(status.text(), "Stopped Tracking B");
  EXPECT_EQ(window.callsigns.lines(), std::vector<std::string>{"A"});
  EXPECT_EQ(window.callsigns.selectedIndex(), -1);
  // The callsign is then empty, so the status ends after "Tracking " and A stays listed.
  window.deletePressed();  // nothing selected: no failure
  EXPECT_EQ(status.text(), "Stopped Tracking ");
  EXPECT_EQ(window.callsigns.count(), 1);

  const int yields = events.yields;
  window.closePressed();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(events.yields, yields + 1);
  EXPECT_TRUE(closed);
}

// Enter in the Add box once stopped the selected station and its hours of
// track were gone: every command that throws points away asks first, and No
// keeps them. A station without points goes without a question.
TEST_F(TrackingWindowTest, ThrowingATrackAwayAsksFirst) {
  track("A", 12);
  track("B", 0);
  window.opened();
  window.callsigns.select(0);
  window.callsignSelected();
  // One No for each of the three presses. Once these are used up the fake answers Yes, which the
  // last Delete below relies on.
  dialogs.yesNo = {false, false, false};
  window.deletePressed();
  window.clearTrackPressed();
  window.clearAllTracksPressed();
  EXPECT_EQ(dialogs.questions, (std::vector<std::string>{
                                   "Stop tracking A?\r\rIts track of 12 points will be lost.",
                                   "Clear the track of A?\r\rIts 12 points will be lost.",
                                   "Clear every track?\r\r12 points will be lost.",
                               }));
  // After three refusals the points, the slot and the list must be as before.
  EXPECT_EQ(table.slot(0).waypointCount, 12);
  EXPECT_EQ(table.findTrackedStation("A"), 0);
  EXPECT_EQ(window.callsigns.count(), 2);

  dialogs.questions.clear();
  window.callsigns.select(1);
  window.deletePressed();
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_EQ(table.findTrackedStation("B"), -1);
  window.callsigns.select(0);
  window.deletePressed();  // Yes
  EXPECT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(table.findTrackedStation("A"), -1);
}

// Delete took the index before the table's update yielded: a second Delete or
// an Add in that yield left the window listing one set while another was
// tracked, and deleting the last entry erased past the end.
TEST_F(TrackingWindowTest, DeleteActsOnTheChosenCallsignWhateverRunsInItsYield) {
  // Each case names the selected line, what runs during Delete's yield, and the lines the window
  // must show afterwards, in that order.
  const struct Case {
    const char* what;
    std::int16_t selected;
    std::function<void()> duringYield;
    std::vector<std::string> listed;
  } cases[] = {
      {"Delete twice", 2, [this] { window.deletePressed(); }, {"A", "B"}},
      {"Add during Delete",
       0,
       [this] {
         window.callsignText.setText("D");
         window.addPressed();
       },
       {"D", "B", "C"}},  // D took A's slot
      {"Delete of the last entry", 2, [] {}, {"A", "B"}},
  };
  for (const auto& c : cases) {
    // Puts the table back to A, B and C for each case. D is among the stopped callsigns because
    // the second case leaves it tracked.
    for (const char* callsign : {"A", "B", "C", "D"}) table.deleteStation(callsign);
    for (const char* callsign : {"A", "B", "C"}) track(callsign, 1);
    window.opened();
    window.callsigns.select(c.selected);
    window.callsignSelected();
    // Queued only after the set-up, because adding stations refreshes the table and yields too,
    // which would run the action too early.
    events.pending.push_back(c.duringYield);
    window.deletePressed();
    EXPECT_EQ(window.callsigns.lines(), c.listed) << c.what;
    std::vector<std::string> tracked;
    for (std::int16_t i = 0; i < TrackedStations::kSlots; ++i) {
      if (!table.getValidCallsign(i).empty()) tracked.push_back(table.getValidCallsign(i));
    }
    std::vector<std::string> listed = c.listed;
    // The window's line order was checked above. Here both sides are sorted, so only the set of
    // callsigns is compared.
    std::sort(tracked.begin(), tracked.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(tracked, listed) << c.what;
  }
}

// What gpsbabel (a reader most GPS programs share) makes of a file, as CSV
// rows of number, latitude, longitude, altitude, date, time.
std::optional<std::string> readBack(const std::string& format, const std::string& path) {
  // Errors are sent into the same pipe as the rows, so a warning would show up in the compared
  // text.
  const std::string command = "gpsbabel -t -i " + format + " -f '" + path + "' -o unicsv,utc=0 -F - 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // The rows count only when the program ended with status 0; otherwise the caller gets no value,
  // which cannot equal the expected text.
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// Exported tracks read back with every point, time and height as recorded,
// in both formats; names from the air stay text.
TEST_F(TrackingTest, ExportedTracksReadBackWithEveryPointTimeAndHeight) {
  // Without the program the whole test is skipped, including the checks at the end that do not use
  // it.
  if (std::system("command -v gpsbabel > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs gpsbabel";
  table.addStationToTracking("G4<&>");
  // The two values after the position differ on purpose: the rows expected below hold 36 and 40,
  // not 118 and 131, so a mix-up in the export would show.
  table.recordWaypoint(lineOf("G4<&>"), 51.5f, -0.125f, 118.f, 36.f, 1797152400);  // 2026-12-13 09:00:00 UTC
  table.recordWaypoint(lineOf("G4<&>"), 51.25f, -0.5f, 131.f, 40.f, 1797152460);
  table.addStationToTracking("M0XYZ");
  table.recordWaypoint(lineOf("M0XYZ"), 50.f, -1.f, -99999.f);

  testing::TempDir dir;
  // A callsign selects that one station, and an empty text selects every tracked station.
  const auto one = stationsToExport(table, "G4<&>");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(stationsToExport(table, "").size(), 2u);
  const std::string expected =
      "No,Latitude,Longitude,Altitude,Date,Time\r\n"
      "1,51.500000,-0.125000,36.0,2026/12/13,09:00:00\r\n"
      "2,51.250000,-0.500000,40.0,2026/12/13,09:01:00\r\n";
  for (const auto& [format, text] : {std::pair{"gpx", gpxText(one)}, std::pair{"kml", kmlText(one)}}) {
    // The callsign holds characters that mean something in XML, so both formats must write them as
    // entities or the file could not be read back.
    EXPECT_NE(text.find("G4&lt;&amp;&gt;"), std::string::npos) << format;
    dir.write(std::string("t.") + format, text);
    EXPECT_EQ(readBack(format, dir.file(std::string("t.") + format)), expected) << format;
  }
  // A point without height or time leaves them out of GPX rather than inventing them.
  const std::string gpx = gpxText(stationsToExport(table, "M0XYZ"));
  EXPECT_NE(gpx.find("<trkpt lat=\"50.000000\" lon=\"-1.000000\"></trkpt>"), std::string::npos) << gpx;

  // The format follows the extension, whatever its case. In ".gpx" nothing stands before the dot,
  // so it counts as a name without an extension.
  EXPECT_EQ(trackFormatFor("a/Tracks.GPX"), TrackFormat::Gpx);
  EXPECT_EQ(trackFormatFor("b.kml"), TrackFormat::Kml);
  EXPECT_EQ(trackFormatFor("c.txt"), std::nullopt);
  EXPECT_EQ(trackFormatFor(".gpx"), std::nullopt);
}

}  // namespace
}  // namespace orvanta
