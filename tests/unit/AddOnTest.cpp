#include "app/AddOn.h"

#include "host/DrawBatch.h"

#include "../fakes/FakePlatform.h"
#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

class AddOnTest : public ::testing::Test, protected testing::FakePlatform {
 protected:
  testing::TempDir dir;
  std::unique_ptr<AddOn> addOn;

  void SetUp() override {
    dir.write("orvanta.mps", "viking.mac|Viking|Untitled - Viking\r\n");
    host.stationLines = {" G4ABC-9     />        51.30.00N  000.07.50W"};
    make();
  }
  void make() { addOn = std::make_unique<AddOn>(services(), dir.path()); }
  testing::FakeTimer& refreshTimer() { return *timers.timers.at(0); }
  testing::FakeTimer& minimiseTimer() { return *timers.timers.at(1); }
};

TEST_F(AddOnTest, StartUpRunsInOrderAndEndsReady) {
  bool loadingDuringYield = false;
  events.pending.push_back([&] { loadingDuringYield = addOn->isLoading(); });
  ASSERT_TRUE(addOn->startUp());

  EXPECT_TRUE(loadingDuringYield);
  EXPECT_FALSE(addOn->isLoading());
  const std::vector<std::string> calls = {"ClearDrawings",    "ClearDrawings",  // width 5, then black
                                          "StationLineCount", "ObjectLines",
                                          "ClearDrawings",    "ClearDrawings",  // the stored width and colour
                                          "SetReady"};
  EXPECT_EQ(host.calls, calls);
  EXPECT_EQ(host.readyCalls, std::vector<bool>{true});
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"show", "icon"}));
  EXPECT_EQ(addOn->caption.text(), "Orvanta Interface [1]");
  EXPECT_EQ(addOn->mapProgramChoice.entries(), (std::vector<std::string>{"UI-View32 Only", "Viking"}));
  EXPECT_EQ(addOn->lineWidthChoice.selectedIndex(), 0);  // the defaults replaced width 5 and black
  EXPECT_EQ(addOn->trackColourChoice.selectedIndex(), 0);
  EXPECT_EQ(addOn->helpFile(), dir.file("ORVANTAHelp.chm"));
  EXPECT_TRUE(dir.exists("orvanta.ini"));
}

TEST_F(AddOnTest, ANewcomerIsToldWhereToStartOnce) {
  ASSERT_TRUE(addOn->startUp());
  EXPECT_EQ(addOn->firstStartHint.text().rfind("Welcome to Orvanta. Choose your map program", 0), 0u);
  addOn->dismissFirstStartHint();
  EXPECT_EQ(addOn->firstStartHint.text(), "");
  addOn->windowClosing();
  make();
  ASSERT_TRUE(addOn->startUp());
  EXPECT_EQ(addOn->firstStartHint.text(), "");
}

TEST_F(AddOnTest, TwoOptionMenusWaitUntilTheWindowHasLoaded) {
  events.pending.push_back([&] {
    addOn->menuFileMinimiseSysTray_Click();
    addOn->menuOptionsAutoClearTracks_Click();
  });
  ASSERT_TRUE(addOn->startUp());
  EXPECT_FALSE(addOn->menus.menuFileMinimiseSysTray.checked());
  EXPECT_FALSE(addOn->menus.menuOptionsAutoClearTracks.checked());

  addOn->menuFileMinimiseSysTray_Click();
  addOn->menuOptionsAutoClearTracks_Click();
  EXPECT_TRUE(addOn->menus.menuFileMinimiseSysTray.checked());
  EXPECT_TRUE(addOn->menus.menuOptionsAutoClearTracks.checked());
  EXPECT_NE(dir.read("orvanta.ini").find("AUTO_SYSTRAY=TRUE\r\nAUTO_CLEAR_TARCKS=TRUE\r\n"), std::string::npos);
}

// Settings were written only at Exit: after a crash or a kill the map
// program chosen that evening was gone, and nothing reached the map.
TEST_F(AddOnTest, AChoiceIsKeptAsItIsMade) {
  ASSERT_TRUE(addOn->startUp());
  addOn->mapProgramChoice.select(1);
  addOn->lineWidthChoice.select(3);
  addOn->trackColourChoice.select(2);
  EXPECT_EQ(dir.read("orvanta.ini").rfind("MAP=1\r\nLINE_WIDTH=3\r\nCOLOUR=2\r\n", 0), 0u);
  make();  // no Exit: the add-on was killed
  ASSERT_TRUE(addOn->startUp());
  EXPECT_EQ(addOn->mapProgramChoice.selectedIndex(), 1);
  EXPECT_EQ(addOn->lineWidthChoice.selectedIndex(), 3);
  EXPECT_EQ(addOn->trackColourChoice.selectedIndex(), 2);
}

TEST_F(AddOnTest, MissingCatalogueEndsBeforeTheWindowShows) {
  std::remove(dir.file("orvanta.mps").c_str());
  EXPECT_FALSE(addOn->startUp());
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{kCatalogueFailureMessage});
  EXPECT_EQ(shell.calls, std::vector<std::string>{"end"});
  EXPECT_TRUE(host.readyCalls.empty());
  EXPECT_FALSE(dir.exists("orvanta.ini"));  // no normal shutdown
}

TEST_F(AddOnTest, TimersRefreshAndMinimiseOnce) {
  EXPECT_EQ(refreshTimer().interval(), 60000);
  EXPECT_TRUE(refreshTimer().enabled());
  EXPECT_EQ(minimiseTimer().interval(), 3000);
  dir.write("orvanta.ini", "AUTO_SYSTRAY=TRUE\r\n");
  ASSERT_TRUE(addOn->startUp());

  host.stationLines.push_back(" G4XYZ");
  refreshTimer().fire();
  EXPECT_EQ(addOn->stationLines.count(), 2);

  minimiseTimer().fire();
  EXPECT_EQ(shell.calls.back(), "minimise");
  EXPECT_FALSE(minimiseTimer().enabled());
  EXPECT_EQ(minimiseTimer().interval(), 0);
  addOn->windowStateChanged(true);
  EXPECT_EQ(shell.calls.back(), "hide");
}

TEST_F(AddOnTest, NoMinimiseWithoutTheSetting) {
  ASSERT_TRUE(addOn->startUp());
  minimiseTimer().fire();
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"show", "icon"}));
}

TEST_F(AddOnTest, NotificationIconMessages) {
  const struct Case {
    int message;
    std::vector<std::string> calls;
  } cases[] = {{514, {"restore"}}, {515, {"restore"}}, {517, {"front"}}, {512, {}}, {513, {}}};
  for (const auto& c : cases) {
    shell.calls.clear();
    addOn->notificationIconEvent(c.message);
    EXPECT_EQ(shell.calls, c.calls) << c.message;
  }
}

TEST_F(AddOnTest, ClosingSavesAndHostClosingDoesNot) {
  ASSERT_TRUE(addOn->startUp());
  std::remove(dir.file("orvanta.ini").c_str());
  host.events.UIView32IsClosing();
  EXPECT_TRUE(shell.ended);
  EXPECT_FALSE(dir.exists("orvanta.ini"));
  addOn->exitChosen();  // the add-on has ended: nothing is written after it
  EXPECT_FALSE(dir.exists("orvanta.ini"));

  make();
  shell.ended = false;
  ASSERT_TRUE(addOn->startUp());
  std::remove(dir.file("orvanta.ini").c_str());
  addOn->exitChosen();
  EXPECT_TRUE(shell.ended);
  EXPECT_NE(dir.read("orvanta.ini").find("AUTO_CLEAR_TARCKS="), std::string::npos);
}

// Exit during a macro's yield hid the window and the macro went on typing.
TEST_F(AddOnTest, EveryEndingStopsRunningMacrosAndWalksAtTheirNextLine) {
  dir.write("orvanta.mps", "map.mac|Map|Map Window\r\n");
  dir.write("map.mac", "one\r\nDOEVENTS\r\ntwo\r\nthree\r\n");
  dir.write("orvanta.ini", "MAP=1\r\n");
  mapWindow.titles = {"Map Window"};
  host.stationLines = {" G4ABC-9     />        51.30.00N  000.07.50W", " G4XYZ       />        51.00.00N  001.00.00W"};
  const std::function<void(AddOn&)> endings[] = {
      [](AddOn& a) { a.exitChosen(); },
      [](AddOn& a) { a.windowClosing(); },  // the window's close box
      [this](AddOn&) { host.events.UIView32IsClosing(); },
  };
  for (const auto& end : endings) {
    make();
    shell.ended = false;
    ASSERT_TRUE(addOn->startUp());
    mapWindow.sent.clear();
    events.pending.push_back([&] {
      end(*addOn);
      host.calls.clear();
    });
    // A beacon queued behind the ending is not handled: no reload.
    events.pending.push_back([&] { host.events.NotifyBeacon("G4XYZ", 0, 0); });
    addOn->displayAllPressed();  // Display All: two stations, three keystroke lines each
    EXPECT_EQ(mapWindow.sent.size(), 1u);
    EXPECT_TRUE(shell.ended);
    EXPECT_TRUE(host.calls.empty());
  }
}

// The live KML link makes its answer again only when this moves: it must
// move with every change the answer shows, and the snapshot must show it.
TEST_F(AddOnTest, TheLiveKmlRevisionMovesWithWhatItShows) {
  ASSERT_TRUE(addOn->startUp());
  std::uint64_t revision = addOn->liveKmlRevision();
  const auto moved = [&] {
    const std::uint64_t now = addOn->liveKmlRevision();
    return std::exchange(revision, now) != now;
  };
  EXPECT_FALSE(moved());
  EXPECT_NE(addOn->liveKmlSnapshot()().find("G4ABC-9"), std::string::npos);

  host.stationLines.push_back(" G4XYZ       />        51.00.00N  001.00.00W");
  addOn->stations().refreshStationList();
  EXPECT_TRUE(moved());
  EXPECT_NE(addOn->liveKmlSnapshot()().find("G4XYZ"), std::string::npos);

  addOn->trackedStations().addStationToTracking("G4ABC-9");
  EXPECT_TRUE(moved());
  addOn->trackedStations().recordWaypoint(addOn->stationLines.line(0), 51.5f, -0.125f, 100.f);
  EXPECT_TRUE(moved());
  EXPECT_NE(addOn->liveKmlSnapshot()().find("-0.125"), std::string::npos);
  addOn->trackColourChoice.select(2);
  EXPECT_TRUE(moved());
  EXPECT_FALSE(moved());
}

// A crash between writing a file and renaming it left its temporary file for good.
TEST_F(AddOnTest, StartUpRemovesTemporaryFilesACrashLeft) {
  for (const char* name :
       {"orvanta.ini.tmp123456", "orvanta.sta.tmp42", "orvanta.pin.tmp7", "orvanta-live.kml.tmp654321"}) {
    dir.write(name, "half");
  }
  for (const char* name : {"orvanta.ini.tmpnotes", "other.txt.tmp1"}) dir.write(name, "theirs");
  ASSERT_TRUE(addOn->startUp());
  for (const char* name :
       {"orvanta.ini.tmp123456", "orvanta.sta.tmp42", "orvanta.pin.tmp7", "orvanta-live.kml.tmp654321"}) {
    EXPECT_FALSE(dir.exists(name));
  }
  for (const char* name : {"orvanta.ini.tmpnotes", "other.txt.tmp1"}) EXPECT_TRUE(dir.exists(name));
}

// After a restart the host had no tracked callsigns and, started with
// --wait-ready, never began its feed; while it was gone a reload emptied the
// list under the old count.
TEST_F(AddOnTest, AHostThatComesBackIsToldAgainAndAGoneOneLeavesTheList) {
  dir.write("orvanta.sta", "G4XYZ\r\n");
  ASSERT_TRUE(addOn->startUp());
  host.hostReachable = false;
  host.stationLines.clear();
  host.events.ConnectionChanged(false);
  addOn->refreshPressed();
  refreshTimer().fire();
  EXPECT_EQ(addOn->stationLines.count(), 1);
  EXPECT_EQ(addOn->caption.text(), "Orvanta Interface [1]");
  EXPECT_EQ(addOn->statusLine.text(), "The station host has closed or cannot be reached.");

  host.hostReachable = true;
  host.tracked.clear();
  host.readyCalls.clear();
  host.stationLines = {" G4ABC-9     />        51.30.00N  000.07.50W", " G4XYZ       />        51.00.00N  001.00.00W"};
  host.events.ConnectionChanged(true);
  EXPECT_EQ(host.tracked, std::vector<std::string>{"G4XYZ"});
  EXPECT_EQ(host.readyCalls, std::vector<bool>{true});
  EXPECT_EQ(addOn->stationLines.count(), 2);
  EXPECT_EQ(addOn->statusLine.text(), "The station host is back.");
}

TEST_F(AddOnTest, HelpOpensTheHelpFile) {
  ASSERT_TRUE(addOn->startUp());
  addOn->menuHelp_Click();
  EXPECT_EQ(help.opened, std::vector<std::string>{dir.file("ORVANTAHelp.chm")});
  help.problem = "The help could not be shown: /somewhere/ORVANTAHelp.html is missing.";
  addOn->menuHelp_Click();
  EXPECT_EQ(addOn->statusLine.text(), *help.problem);
}

TEST_F(AddOnTest, RegistersWithTheHostOnce) {
  testing::TempDir hostDir;
  userSettings.values[{"Peak Systems", "UI-View32", "Program Folder"}] = hostDir.path() + "/";
  ASSERT_TRUE(addOn->startUp());
  EXPECT_TRUE(hostDir.exists("ORVANTA.XTR"));
}

TEST_F(AddOnTest, StartUpLoadsTrackedStationsAndTheTrackButtonsFollowTheSelection) {
  dir.write("orvanta.sta", "G4XYZ\r\n");
  ASSERT_TRUE(addOn->startUp());
  EXPECT_EQ(addOn->trackedStations().findTrackedStation("G4XYZ"), 0);
  EXPECT_EQ(host.tracked, std::vector<std::string>{"G4XYZ"});
  EXPECT_EQ(host.calls.back(), "SetReady");

  // Track writes the file even when the station was tracked already.
  addOn->trackPressed();
  EXPECT_EQ(dir.read("orvanta.sta"), "G4XYZ\r\nG4ABC-9\r\n");
  addOn->trackPressed();
  EXPECT_EQ(dialogs.messages.back(), "Already tracking G4ABC-9");
  // Stop does not write it.
  addOn->stopTrackingPressed();
  EXPECT_EQ(addOn->statusLine.text(), "Stopped Tracking G4ABC-9");
  EXPECT_EQ(dir.read("orvanta.sta"), "G4XYZ\r\nG4ABC-9\r\n");
}

// Tracks lived only in memory: a restart, or the host closing, lost hours of
// them. Each waypoint is kept as it comes and comes back at the next start,
// drawn on the host's map; clearing clears it on disk too.
TEST_F(AddOnTest, TracksSurviveARestart) {
  dir.write("orvanta.sta", "G4ABC-9\r\nM0XYZ\r\n");
  ASSERT_TRUE(addOn->startUp());
  TrackedStations& table = addOn->trackedStations();
  for (int i = 0; i < 3; ++i) {
    table.recordWaypoint(addOn->stationLines.line(0), 51.5f + 0.25f * static_cast<float>(i), -0.125f,
                         100.f + static_cast<float>(i), 30.5f, 1765000000 + i);
  }
  const auto restart = [this] {
    addOn.reset();
    host.drawings.clear();
    make();
    EXPECT_TRUE(addOn->startUp());
  };
  restart();
  const TrackedStation& kept = addOn->trackedStations().slot(0);
  ASSERT_EQ(kept.waypointCount, 3);
  EXPECT_EQ(kept.waypoints[2].latitude, static_cast<double>(51.5f + 0.5f));
  EXPECT_EQ(kept.waypoints[2].longitude, -0.125);
  EXPECT_EQ(kept.waypoints[2].height, 102.f);
  EXPECT_EQ(kept.waypoints[2].heightMetres, 30.5f);
  EXPECT_EQ(kept.waypoints[2].utcSeconds, 1765000002);
  EXPECT_FALSE(host.drawings.empty()) << "the kept tracks are drawn at once";

  // A crash in the middle of a line, and a station no longer tracked.
  dir.write("orvanta.trk", dir.read("orvanta.trk") + "W 52 -1 7 7 1765000009 G4OLD\r\nW 52.1 -0.");
  restart();
  EXPECT_EQ(addOn->trackedStations().slot(0).waypointCount, 3);
  EXPECT_EQ(dir.read("orvanta.trk").find("G4OLD"), std::string::npos);

  addOn->trackingWindow().opened();
  addOn->trackingWindow().callsigns.select(0);
  addOn->trackingWindow().clearTrackPressed();  // Clear Track, after its question
  restart();
  EXPECT_EQ(addOn->trackedStations().slot(0).waypointCount, 0);
}

// An orvanta.trk the add-on could not read (a line over 65,536 characters)
// was still appended to, and the next Clear Track wrote it again from
// memory: 403 lines became 74. It is set aside whole and never written.
TEST_F(AddOnTest, AKeptTracksFileThatCannotBeReadIsSetAsideWhole) {
  dir.write("orvanta.sta", "G4ABC-9\r\n");
  const std::string unreadable = "W 50.9 -1.5 150 45.7 1765000000 G4ABC-9\r\n" + std::string(70000, 'x') + "\r\n";
  dir.write("orvanta.trk", unreadable);
  ASSERT_TRUE(addOn->startUp());
  EXPECT_EQ(dir.read("orvanta.trk.unread"), unreadable);
  EXPECT_NE(addOn->statusLine.text().find("set aside as " + dir.file("orvanta.trk.unread")), std::string::npos)
      << addOn->statusLine.text();
  // Tracks are kept afresh beside it.
  addOn->trackedStations().recordWaypoint(addOn->stationLines.line(0), 51.f, -1.f, 10.f);
  addOn->trackingWindow().opened();
  addOn->trackingWindow().callsigns.select(0);
  addOn->trackingWindow().clearTrackPressed();
  addOn->trackedStations().recordWaypoint(addOn->stationLines.line(0), 51.5f, -1.f, 10.f);
  EXPECT_EQ(dir.read("orvanta.trk.unread"), unreadable);
  EXPECT_NE(dir.read("orvanta.trk").find("W 51.5 -1 10"), std::string::npos) << dir.read("orvanta.trk");
  // A second that cannot be read takes the next free name.
  addOn.reset();
  dir.write("orvanta.trk", unreadable);
  make();
  ASSERT_TRUE(addOn->startUp());
  EXPECT_EQ(dir.read("orvanta.trk.unread-2"), unreadable);
  EXPECT_EQ(dir.read("orvanta.trk.unread"), unreadable);
}

// orvanta.trk held "W 50.986000061035156 -1.5153000354766846 ...": each
// number is now the shortest text that reads back to the same value, and
// files written before still read to the same values.
TEST_F(AddOnTest, KeptTracksAreWrittenShortAndReadBackExactly) {
  dir.write("orvanta.sta", "G4ABC-9\r\n");
  dir.write("orvanta.trk",
            "W 50.986000061035156 -1.5153000354766846 150 45.70000076293945 1765000000 G4ABC-9\r\n"
            "W 50.987 -1.5154 151 45.8 1765000001 G4ABC-9\r\n");
  ASSERT_TRUE(addOn->startUp());
  const TrackedStation& kept = addOn->trackedStations().slot(0);
  ASSERT_EQ(kept.waypointCount, 2);
  EXPECT_EQ(kept.waypoints[0].latitude, static_cast<double>(50.986f));
  EXPECT_EQ(kept.waypoints[0].longitude, static_cast<double>(-1.5153f));
  EXPECT_EQ(kept.waypoints[0].heightMetres, 45.7f);
  EXPECT_EQ(kept.waypoints[1].latitude, static_cast<double>(50.987f));
  EXPECT_EQ(kept.waypoints[1].longitude, static_cast<double>(-1.5154f));
  // Start-up wrote the file again, short.
  EXPECT_EQ(dir.read("orvanta.trk"),
            "W 50.986 -1.5153 150 45.7 1765000000 G4ABC-9\r\n"
            "W 50.987 -1.5154 151 45.8 1765000001 G4ABC-9\r\n");
}

TEST_F(AddOnTest, ExportSaysWhereItWrote) {
  dir.write("orvanta.sta", "G4ABC-9\r\nM0XYZ\r\n");
  ASSERT_TRUE(addOn->startUp());
  for (int i = 0; i < 2; ++i) addOn->trackedStations().recordWaypoint(addOn->stationLines.line(0), 51.f, -1.f, 10.f);
  EXPECT_EQ(addOn->exportTracks(dir.file("all.gpx"), ""), std::nullopt);
  EXPECT_EQ(addOn->statusLine.text(), "2 tracks (2 points) written to " + dir.file("all.gpx"));
  EXPECT_EQ(addOn->exportTracks(dir.file("one.kml"), "M0XYZ"), std::nullopt);
  EXPECT_EQ(addOn->statusLine.text(), "1 track (0 points) written to " + dir.file("one.kml"));
}

TEST_F(AddOnTest, PickingAStyleClearsAndRedrawsTheTracks) {
  ASSERT_TRUE(addOn->startUp());
  addOn->trackedStations().addStationToTracking("G4ABC-9");
  for (int i = 0; i < 3; ++i) addOn->trackedStations().recordWaypoint(addOn->stationLines.line(0), 51.f, -1.f, 10.f);
  host.SetLineWidth(99);               // an earlier pass
  addOn->trackColourChoice.select(1);  // Red
  EXPECT_EQ(host.clearDrawingsCalls, 5);
  ASSERT_EQ(host.drawings.size(), 1u + 2 + 2);  // width, two lines, two labels
  EXPECT_EQ(std::get<DrawLineWidth>(host.drawings[0]).width, 1);
  EXPECT_EQ(std::get<DrawLineSegment>(host.drawings[1]).colour, 255);
  EXPECT_EQ(std::get<DrawLineSegment>(host.drawings[3]).colour, 240);
}

// A busy host was taken for gone and back: "The station host is back." and
// a blank toolbar, with the host never away.
TEST_F(AddOnTest, ALateHostIsLateNotGone) {
  dir.write("orvanta.sta", "G4ABC-9\r\n");
  HostStation mobile;
  mobile.Callsign = "G4ABC-9";
  mobile.Speed = 10.f;
  host.stations["G4ABC-9"] = mobile;
  ASSERT_TRUE(addOn->startUp());
  addOn->toolbar().trackedChoice.select(0);
  const std::string speed = addOn->toolbar().speed.text();
  ASSERT_FALSE(speed.empty());
  const auto calls = host.calls.size();
  host.events.AnswersLate(true);
  EXPECT_EQ(addOn->statusLine.text(), "The station host is busy and answers late; Orvanta waits for it.");
  host.events.AnswersLate(false);
  EXPECT_EQ(addOn->statusLine.text(), "The station host answers again.");
  EXPECT_EQ(addOn->toolbar().speed.text(), speed);
  EXPECT_EQ(host.calls.size(), calls) << "nothing is told again to a host that never left";

  // Unless it missed something while it was late: then it hears it all again.
  host.tracked.clear();
  host.readyCalls.clear();
  host.stationLines.push_back(" G4XYZ       />        51.00.00N  001.00.00W");
  host.events.MissedWhileLate();
  EXPECT_EQ(host.tracked, std::vector<std::string>{"G4ABC-9"});
  EXPECT_EQ(host.readyCalls, std::vector<bool>{true});
  EXPECT_EQ(addOn->stationLines.count(), 2);
  EXPECT_EQ(addOn->toolbar().speed.text(), speed);
  EXPECT_EQ(addOn->statusLine.text(), "The station host answers again.");
}

TEST_F(AddOnTest, LosingTheHostIsReportedAndKeepsTheList) {
  ASSERT_TRUE(addOn->startUp());
  host.events.ConnectionChanged(false);
  EXPECT_EQ(addOn->statusLine.text(), "The station host has closed or cannot be reached.");
  EXPECT_EQ(addOn->stationLines.count(), 1);
}

// The selected station's position for other programs: copied in either
// format, or put into the user's web-map address; without one, the status says so.
TEST_F(AddOnTest, ThePositionGoesToTheClipboardAndTheWebMap) {
  host.stationLines = {" G4ABC-9     />        51.30.27N  000.07.50W", " G4LOC       /-                   IO91WM"};
  ASSERT_TRUE(addOn->startUp());
  addOn->stationLines.select(0);
  addOn->copyPosition(AddOn::PositionFormat::DecimalDegrees);
  // The line holds degrees, minutes and hundredths of a minute.
  EXPECT_EQ(clipboard.text, "51.50450, -0.12500");
  addOn->copyPosition(AddOn::PositionFormat::DegreesMinutes);
  EXPECT_EQ(clipboard.text, "51 30.27N 000 07.50W");
  EXPECT_EQ(addOn->webMapAddress(""), "geo:51.50450,-0.12500");
  EXPECT_EQ(addOn->webMapAddress("https://example.org/?mlat={lat}&mlon={lon}#map=14/{lat}/{lon}"),
            "https://example.org/?mlat=51.50450&mlon=-0.12500#map=14/51.50450/-0.12500");
  addOn->stationLines.select(1);  // a locator: the middle of its square
  EXPECT_TRUE(addOn->selectedPositionText(AddOn::PositionFormat::DecimalDegrees).has_value());

  addOn->stationLines.select(-1);
  clipboard.text = "kept";
  addOn->copyPosition(AddOn::PositionFormat::DecimalDegrees);
  EXPECT_EQ(clipboard.text, "kept");
  EXPECT_EQ(addOn->statusLine.text(), "No position to copy: select a station with a position");
  EXPECT_EQ(addOn->webMapAddress(""), std::nullopt);
}

}  // namespace
}  // namespace orvanta
