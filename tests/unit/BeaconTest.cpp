#include "app/AddOn.h"
#include "settings/PinFile.h"
#include "stations/StationLine.h"

#include "../fakes/FakePlatform.h"
#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanta {
namespace {

std::string lineAt(const std::string& callsign, const std::string& latitude, const std::string& longitude) {
  std::string field = callsign;
  field.resize(11, ' ');
  return " " + field + " />        " + latitude + "  " + longitude + "      1.0  123      12/12 10:00:00";
}

// What a line typed, as text.
std::string typedText(const std::vector<KeyAction>& keys) {
  std::string text;
  for (const auto& key : keys) text += key.named ? '#' : static_cast<char>(key.character);
  return text;
}

class BeaconTest : public ::testing::Test, protected testing::FakePlatform {
 protected:
  testing::TempDir dir;
  std::unique_ptr<AddOn> addOn;

  void SetUp() override {
    dir.write("orvanta.mps", "map.mac|Map|Map Window\r\n");
    dir.write("map.mac", "$callsign$ $strLatDegree$.$strLatMinutes$\r\n");
    dir.write("orvanta.ini", "MAP=1\r\n");
    dir.write("orvanta.sta", "G4ABC-9\r\n");
    mapWindow.titles = {"Map Window"};
    host.stationLines = {lineAt("G4ABC-9", "51.30.00N", "000.07.50W"), lineAt("G4XYZ", "50.00.00N", "001.00.00W")};
    HostStation mobile;
    mobile.Callsign = "G4ABC-9";
    mobile.Speed = 10.f;
    mobile.Course = 90;
    mobile.Altitude = 100.f;
    host.stations["G4ABC-9"] = mobile;
    addOn = std::make_unique<AddOn>(services(), dir.path());
    ASSERT_TRUE(addOn->startUp());
  }
  testing::FakeTimer& refreshTimer() { return *timers.timers.at(0); }
  const TrackedStation& tracked() { return addOn->trackedStations().slot(0); }
  std::size_t lineCount() const {
    std::size_t n = 0;
    for (const auto& d : host.drawings) n += std::holds_alternative<DrawLineSegment>(d) ? 1 : 0;
    return n;
  }
};

TEST_F(BeaconTest, TrackedStationIsDisplayedOncePerPosition) {
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  EXPECT_EQ(mapWindow.sent.size(), 1u);
  EXPECT_EQ(tracked().waypointCount, 1);
  EXPECT_EQ(tracked().lastPosition, "51.30.00N  000.07.50W");
  EXPECT_EQ(addOn->toolbar().speed.text(), "10.0 Knt   11.5 Mph   18.5 Km");
  EXPECT_EQ(addOn->toolbar().course.visible(), CourseButton::Right);

  host.events.NotifyBeacon("G4ABC-9", 0, 0);  // same position: nothing new
  EXPECT_EQ(mapWindow.sent.size(), 1u);
  EXPECT_EQ(tracked().waypointCount, 1);

  host.stationLines[0] = lineAt("G4ABC-9", "51.31.00N", "000.07.50W");
  host.drawings.clear();
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  EXPECT_EQ(mapWindow.sent.size(), 2u);
  EXPECT_EQ(tracked().waypointCount, 2);
  EXPECT_EQ(lineCount(), 1u);  // the tracks were drawn again: one segment now
  // The walk leaves the last line selected.
  EXPECT_EQ(addOn->stationLines.selectedIndex(), 1);
}

// The live feed follows the station the toolbar shows from its first beacon,
// also after a restart, without the user picking it from the drop-down.
TEST_F(BeaconTest, TheLiveFeedFollowsWhatTheToolbarShowsFromTheStart) {
  for (int run = 0; run < 2; ++run) {
    positionFeed.fixes.clear();
    host.events.NotifyBeacon("G4ABC-9", 0, 0);
    EXPECT_EQ(addOn->toolbar().trackedChoice.text(), "G4ABC-9");
    ASSERT_EQ(positionFeed.fixes.size(), 1u) << "run " << run;
    EXPECT_EQ(positionFeed.fixes[0].speedKnots, 10.0);

    HostStation moved = host.stations["G4ABC-9"];
    moved.Latitude = 51.5f * 60;
    host.events.NotifyBeaconData(moved);
    ASSERT_EQ(positionFeed.fixes.size(), 2u);
    EXPECT_NEAR(positionFeed.fixes[1].latitude, 51.5, 1e-4);
    addOn.reset();
    addOn = std::make_unique<AddOn>(services(), dir.path());
    ASSERT_TRUE(addOn->startUp());
  }
}

TEST_F(BeaconTest, UntrackedBeaconOnlyReloadsAndRedraws) {
  host.stationLines.push_back(lineAt("M0NEW", "52.00.00N", "001.00.00E"));
  host.events.NotifyBeacon("G4XYZ", 0, 0);
  EXPECT_TRUE(mapWindow.sent.empty());
  EXPECT_EQ(addOn->stationLines.count(), 3);
  EXPECT_EQ(addOn->caption.text(), "Orvanta Interface [3]");
  EXPECT_FALSE(host.drawings.empty());  // SetLineWidth of the pass at least
}

TEST_F(BeaconTest, EveryBeaconRestartsTheRefreshPeriod) {
  refreshTimer().setInterval(1234);
  host.events.NotifyBeacon("G4XYZ", 0, 0);
  EXPECT_EQ(refreshTimer().interval(), 60000);
  EXPECT_TRUE(refreshTimer().enabled());
}

TEST_F(BeaconTest, TimerIsStoppedDuringTheWalk) {
  dir.write("map.mac", "DOEVENTS\r\n");
  bool timerRanDuringWalk = true;
  events.pending.push_back([&] { timerRanDuringWalk = refreshTimer().enabled(); });
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  EXPECT_FALSE(timerRanDuringWalk);
}

TEST_F(BeaconTest, BeaconDataIsIdleUnlessAutoDisplayAll) {
  HostStation s;
  s.Callsign = "M0NEW";
  s.Latitude = 3090.f;
  s.Longitude = -7.5f;
  host.events.NotifyBeaconData(s);
  EXPECT_TRUE(mapWindow.sent.empty());
  EXPECT_EQ(host.calls.back(), "SetReady");  // not even a reload
}

TEST_F(BeaconTest, AutoDisplayAllShowsAnUntrackedStationThroughABeaconLine) {
  addOn->settings().menuOptionsAutoDisplayAll_Click();
  addOn->stationLines.select(1);
  HostStation s;
  s.Callsign = "M0NEW";
  s.Latitude = 51.5f * 60;
  s.Longitude = -0.125f * 60;
  host.events.NotifyBeaconData(s);
  ASSERT_EQ(mapWindow.sent.size(), 1u);
  EXPECT_EQ(addOn->display().values().latitudeText, "51.30.00N");
  EXPECT_EQ(addOn->display().values().longitudeText, "000.07.50W");
  EXPECT_EQ(addOn->display().values().callsign, "M0NEW");
  EXPECT_EQ(addOn->stationLines.count(), 2);  // the beacon line went with the reload
  EXPECT_EQ(addOn->stationLines.selectedIndex(), 1);

  // NotifyBeacon is idle now.
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  EXPECT_EQ(mapWindow.sent.size(), 1u);
  // A tracked station goes through the tracked display.
  s.Callsign = "G4ABC-9";
  host.events.NotifyBeaconData(s);
  EXPECT_EQ(mapWindow.sent.size(), 2u);
  EXPECT_EQ(tracked().waypointCount, 1);
  EXPECT_EQ(addOn->stationLines.selectedIndex(), 1);
}

TEST_F(BeaconTest, OverlongCallsignStillShowsItsPosition) {
  addOn->settings().menuOptionsAutoDisplayAll_Click();
  HostStation s;
  s.Callsign = std::string(30, 'X');
  s.Latitude = 51.5f * 60;
  s.Longitude = -0.125f * 60;
  host.events.NotifyBeaconData(s);
  ASSERT_EQ(mapWindow.sent.size(), 1u);
  EXPECT_EQ(addOn->display().values().latitudeText, "51.30.00N");
}

TEST_F(BeaconTest, DeletionsClearTracksOnlyWhenAsked) {
  addOn->trackedStations().recordWaypoint(host.stationLines[0], 51.f, 0.f, 0.f);
  host.events.NotifyDelete("G4ABC-9");
  host.events.NotifyDeleteAllStations();
  EXPECT_EQ(tracked().waypointCount, 1);

  addOn->settings().menuOptionsAutoClearTracks_Click();
  host.events.NotifyDelete("G4ABC-9");
  EXPECT_EQ(tracked().waypointCount, 0);
  EXPECT_EQ(addOn->statusLine.text(), "Track cleared for G4ABC-9");
  host.events.NotifyDeleteAllStations();
  EXPECT_EQ(addOn->statusLine.text(), "All Tracks Cleared");
}

TEST_F(BeaconTest, MapChangeRedrawsTheTracks) {
  for (int i = 0; i < 3; ++i)
    addOn->trackedStations().recordWaypoint(host.stationLines[0], 51.f + static_cast<float>(i), 0.f, 0.f);
  host.drawings.clear();
  host.mapEvents.MapHasChanged();
  EXPECT_EQ(lineCount(), 2u);
  host.drawings.clear();
  host.mapEvents.MapRedrawn();
  EXPECT_EQ(lineCount(), 2u);
}

TEST_F(BeaconTest, BeaconDuringAMacroYieldLeavesNothingCorrupted) {
  dir.write("map.mac", "$callsign$\r\nDOEVENTS\r\n$callsign$\r\n");
  // While the first display yields, the station moves and beacons again.
  events.pending.push_back([&] {
    host.stationLines[0] = lineAt("G4ABC-9", "51.32.00N", "000.07.50W");
    host.events.NotifyBeacon("G4ABC-9", 0, 0);
  });
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  // Both positions displayed, each macro whole and in order, both waypoints kept.
  ASSERT_EQ(mapWindow.sent.size(), 4u);
  EXPECT_EQ(tracked().waypointCount, 2);
  EXPECT_EQ(tracked().lastPosition, "51.32.00N  000.07.50W");
  EXPECT_DOUBLE_EQ(tracked().waypoints[0].latitude, static_cast<double>(51.5f));
  EXPECT_NEAR(tracked().waypoints[1].latitude, 51.5333, 1e-4);
  EXPECT_TRUE(addOn->stationLines.visible());
  EXPECT_TRUE(refreshTimer().enabled());
  EXPECT_EQ(refreshTimer().interval(), 60000);
}

// With a busy feed the selection jumped to the last line at every beacon, so
// Display, Track and the pin file acted on a station the user never chose.
TEST_F(BeaconTest, TheUsersSelectionHoldsAcrossBeaconsAndReloads) {
  addOn->stationLines.select(1);
  addOn->stationSelected();  // the user picks G4XYZ
  const std::string xyz = host.stationLines[1];
  host.stationLines = {lineAt("M0NEW", "52.00.00N", "001.00.00E"), lineAt("G4ABC-9", "51.31.00N", "000.07.50W"),
                       lineAt("M0TWO", "52.00.00N", "001.00.00E"), xyz};
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  EXPECT_EQ(addOn->stationLines.selectedText(), xyz);
  host.events.NotifyBeacon("M0NEW", 0, 0);
  EXPECT_EQ(addOn->stationLines.selectedText(), xyz);
  host.stationLines.erase(host.stationLines.begin());
  refreshTimer().fire();  // the periodic reload
  EXPECT_EQ(addOn->stationLines.selectedText(), xyz);
  addOn->settings().menuOptionsAutoDisplayAll_Click();
  HostStation s;
  s.Callsign = "M0BCN";
  host.events.NotifyBeaconData(s);
  EXPECT_EQ(addOn->stationLines.selectedText(), xyz);

  mapWindow.sent.clear();
  addOn->displayPressed();
  ASSERT_EQ(mapWindow.sent.size(), 1u);
  EXPECT_EQ(addOn->display().values().callsign, "G4XYZ");
}

// The beacon line was selected while its macro yielded: Display showed it.
TEST_F(BeaconTest, DisplayPressedDuringABeaconsMacroShowsTheUsersStation) {
  dir.write("map.mac", "$callsign$\r\nDOEVENTS\r\n");
  addOn->settings().menuOptionsAutoDisplayAll_Click();
  addOn->stationLines.select(1);
  addOn->stationSelected();  // G4XYZ
  events.pending.push_back([&] { addOn->displayPressed(); });
  HostStation s;
  s.Callsign = "M0BCN";
  s.Latitude = 3090.f;
  s.Longitude = -7.5f;
  host.events.NotifyBeaconData(s);
  ASSERT_EQ(mapWindow.sent.size(), 2u);
  EXPECT_EQ(addOn->display().values().callsign, "G4XYZ");
  EXPECT_EQ(lineCallsign(addOn->stationLines.selectedText()), "G4XYZ");
}

TEST_F(BeaconTest, ANestedWalkLeavesTheTimerToTheOuterOne) {
  dir.write("map.mac", "$callsign$\r\nDOEVENTS\r\nDOEVENTS\r\n");
  bool enabledAfterNestedWalk = true;
  events.pending.push_back([&] {
    host.stationLines[0] = lineAt("G4ABC-9", "51.32.00N", "000.07.50W");
    host.events.NotifyBeacon("G4ABC-9", 0, 0);
    events.pending.push_back([&] { enabledAfterNestedWalk = refreshTimer().enabled(); });
  });
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  EXPECT_FALSE(enabledAfterNestedWalk);
  EXPECT_TRUE(refreshTimer().enabled());
  EXPECT_EQ(refreshTimer().interval(), 60000);
  EXPECT_EQ(tracked().waypointCount, 2);
}

// At 100 beacons a second every beacon reloaded the whole list and the add-on
// fell minutes behind. Beacons queued behind each other share one reload.
TEST_F(BeaconTest, BeaconsThatArriveTogetherShareOneReload) {
  addOn->trackedStations().addStationToTracking("G4XYZ");
  host.calls.clear();
  host.stationLines[0] = lineAt("G4ABC-9", "51.31.00N", "000.07.50W");
  host.stationLines[1] = lineAt("G4XYZ", "50.01.00N", "001.00.00W");
  for (const char* callsign : {"G4ABC-9", "G4XYZ", "G4ABC-9", "M0NEW", "G4XYZ"}) {
    addOn->beacons().mUIV_NotifyBeacon(callsign, 0, 0);  // queued, not yet handled
  }
  EXPECT_TRUE(mapWindow.sent.empty());
  events.settle();
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "StationLineCount"), 1);
  // Each tracked station that moved is shown once, at its latest position.
  ASSERT_EQ(mapWindow.sent.size(), 2u);
  EXPECT_EQ(tracked().lastPosition, "51.31.00N  000.07.50W");
  EXPECT_EQ(addOn->trackedStations().slot(1).lastPosition, "50.01.00N  001.00.00W");
  EXPECT_EQ(tracked().waypointCount, 1);
}

// A tracked station that beaconed while the user typed into another program
// (or worked in a dialog of ours) took the keyboard from them: its keys now
// wait for the user to pause, and then show where the station is by then.
// Everything else about the display happens at once.
TEST_F(BeaconTest, TrackedDisplaysWaitWhileTheUserIsBusy) {
  testing::FakeTimer& heldBack = *timers.timers.at(2);
  for (const bool dialog : {false, true}) {
    SCOPED_TRACE(dialog ? "a dialog of the add-on open" : "the user typing elsewhere");
    mapWindow.sent.clear();
    (dialog ? shell.aDialogIsOpen : mapWindow.userTyping) = true;
    const int waypoints = tracked().waypointCount;
    host.stationLines[0] = lineAt("G4ABC-9", dialog ? "51.40.00N" : "51.31.00N", "000.07.50W");
    host.events.NotifyBeacon("G4ABC-9", 0, 0);
    host.stationLines[0] = lineAt("G4ABC-9", dialog ? "51.41.00N" : "51.32.00N", "000.07.50W");
    host.events.NotifyBeacon("G4ABC-9", 0, 0);
    EXPECT_TRUE(mapWindow.sent.empty());
    EXPECT_EQ(tracked().waypointCount, waypoints + 2);  // the track is kept whole meanwhile
    EXPECT_TRUE(heldBack.enabled());

    // Still busy: nothing yet. A Display the user presses goes at once.
    heldBack.fire();
    EXPECT_TRUE(mapWindow.sent.empty());
    addOn->stationLines.select(1);
    addOn->displayPressed();
    ASSERT_EQ(mapWindow.sent.size(), 1u);
    EXPECT_TRUE(mapWindow.askedByUser.back());

    // The user pauses: the station once, at its latest position, and the
    // focus goes back to where the user was.
    (dialog ? shell.aDialogIsOpen : mapWindow.userTyping) = false;
    const int returned = mapWindow.focusReturned;
    heldBack.fire();
    ASSERT_EQ(mapWindow.sent.size(), 2u);
    EXPECT_EQ(typedText(mapWindow.sent[1]), dialog ? "G4ABC-9 51.41" : "G4ABC-9 51.32");
    EXPECT_EQ(mapWindow.focusReturned, returned + 1);
    EXPECT_FALSE(mapWindow.askedByUser.back());  // nobody asked for these keys just now
    EXPECT_FALSE(heldBack.enabled());
  }

  // Escape drops what waits for the pause, as it drops what waits behind a macro.
  mapWindow.sent.clear();
  mapWindow.userTyping = true;
  host.stationLines[0] = lineAt("G4ABC-9", "51.50.00N", "000.07.50W");
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  addOn->stopMacro();
  mapWindow.userTyping = false;
  heldBack.fire();
  EXPECT_TRUE(mapWindow.sent.empty());
}

// Before: nothing said that displays waited, and a display the person
// interrupted by typing again left the map where it was.
TEST_F(BeaconTest, WaitingDisplaysAreSaidAndOneThePersonInterruptedGoesAgain) {
  testing::FakeTimer& heldBack = *timers.timers.at(2);
  addOn->trackedStations().addStationToTracking("G4XYZ");
  mapWindow.userTyping = true;
  host.stationLines[0] = lineAt("G4ABC-9", "51.31.00N", "000.07.50W");
  host.stationLines[1] = lineAt("G4XYZ", "50.01.00N", "001.00.00W");
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  EXPECT_EQ(addOn->statusLine.text(), "1 station will be shown on the map when you pause");
  host.events.NotifyBeacon("G4XYZ", 0, 0);
  EXPECT_EQ(addOn->statusLine.text(), "2 stations will be shown on the map when you pause");
  mapWindow.userTyping = false;
  heldBack.fire();
  EXPECT_EQ(mapWindow.sent.size(), 2u);
  EXPECT_EQ(addOn->statusLine.text(), "");

  // The person starts typing as a display plays: it gives way, is not a
  // fault, and plays again at their pause, where the station is by then.
  mapWindow.sent.clear();
  mapWindow.personArrives = true;
  const int returned = mapWindow.focusReturned;
  host.stationLines[0] = lineAt("G4ABC-9", "51.32.00N", "000.07.50W");
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  EXPECT_TRUE(mapWindow.sent.empty());
  EXPECT_EQ(mapWindow.focusReturned, returned + 1);
  EXPECT_EQ(addOn->statusLine.text(), "1 station will be shown on the map when you pause");
  EXPECT_TRUE(heldBack.enabled());
  host.stationLines[0] = lineAt("G4ABC-9", "51.33.00N", "000.07.50W");
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  mapWindow.userTyping = false;
  heldBack.fire();
  ASSERT_EQ(mapWindow.sent.size(), 1u);
  EXPECT_EQ(typedText(mapWindow.sent[0]), "G4ABC-9 51.33");
  EXPECT_EQ(addOn->statusLine.text(), "");

  // A later position that reaches the map while an interrupted one waits
  // leaves nothing older to show after it. Before, the map went back to
  // the older one at the pause.
  mapWindow.sent.clear();
  mapWindow.personArrives = true;
  host.stationLines[0] = lineAt("G4ABC-9", "51.35.00N", "000.07.50W");
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  EXPECT_TRUE(mapWindow.sent.empty());
  mapWindow.userTyping = false;  // the person paused before the next beacon
  host.stationLines[0] = lineAt("G4ABC-9", "51.36.00N", "000.07.50W");
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  ASSERT_EQ(mapWindow.sent.size(), 1u);
  EXPECT_EQ(typedText(mapWindow.sent[0]), "G4ABC-9 51.36");
  EXPECT_EQ(addOn->statusLine.text(), "");
  heldBack.fire();
  EXPECT_EQ(mapWindow.sent.size(), 1u);

  // Interrupted while it played from the wait: it waits again.
  mapWindow.sent.clear();
  mapWindow.userTyping = true;
  host.stationLines[0] = lineAt("G4ABC-9", "51.34.00N", "000.07.50W");
  host.events.NotifyBeacon("G4ABC-9", 0, 0);
  mapWindow.userTyping = false;
  mapWindow.personArrives = true;
  heldBack.fire();
  EXPECT_TRUE(mapWindow.sent.empty());
  EXPECT_EQ(addOn->statusLine.text(), "1 station will be shown on the map when you pause");

  // Escape drops them, and the word of them.
  addOn->stopMacro();
  EXPECT_EQ(addOn->statusLine.text(), "");
}

TEST(PinLine, Examples) {
  const struct Case {
    std::string line;
    const char* pin;
  } cases[] = {
      {lineAt("CALL1", "51.30.12N", "000.07.50W"), "\"CALL1\",\"51.502\",\"-0.125\""},
      {lineAt("VK2XYZ*", "33.52.12S", "151.12.50E"), "\"VK2XYZ\",\"-33.8686666666667\",\"151.208333333333\""},
      {lineAt("FAR", "00.00.00N", "179.57.50E"), "\"FAR\",\"0\",\"179.958333333333\""},
      {lineAt("SAY\"HI", "51.00.00N", "001.00.00W"), "\"SAY\"\"HI\",\"51\",\"-1\""},
  };
  for (const auto& c : cases) EXPECT_EQ(pinLine(c.line, '.').value_or("none"), c.pin) << c.line;
  EXPECT_EQ(pinLine(lineAt("CALL1", "51.30.12N", "000.07.50W"), ','), "\"CALL1\",\"51,502\",\"-0,125\"");
  EXPECT_FALSE(pinLine(" G2LOC       /-               IO91WM             30.5", '.').has_value());
  EXPECT_FALSE(pinLine(" SHORT       /-        XX.00.00N  ", '.').has_value());
}

TEST_F(BeaconTest, PinExportWritesEveryPositionedStation) {
  host.stationLines.push_back(" G2LOC       /-               IO91WM             30.5");
  addOn->refreshPressed();
  addOn->stationLines.select(0);
  dir.write("orvanta.pin", "an earlier export that is much longer than the new one\r\n");
  addOn->producePinFileChosen();
  EXPECT_EQ(dir.read("orvanta.pin"), "\"G4ABC-9\",\"51.5\",\"-0.125\"\r\n\"G4XYZ\",\"50\",\"-1\"\r\n");
  EXPECT_EQ(dialogs.messages.back(), "Pin File Has Been Created\rImport orvanta.pin into you map program");
  EXPECT_EQ(addOn->stationLines.selectedIndex(), 2);  // the last line stays selected

  host.stationLines.clear();
  addOn->refreshPressed();
  addOn->producePinFileChosen();
  EXPECT_EQ(dir.read("orvanta.pin"), "");
}

TEST_F(BeaconTest, PinExportFailureSaysSoAndKeepsTheOldFile) {
  std::filesystem::create_directory(dir.file("orvanta.pin"));
  addOn->producePinFileChosen();
  EXPECT_NE(dialogs.messages.back().find("could not be written"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("orvanta.pin")));
}

}  // namespace
}  // namespace orvanta
