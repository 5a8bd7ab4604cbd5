#include "app/AddOn.h"
#include "common/TextFile.h"
#include "mapmacro/KeyNotation.h"
#include "stations/StationLine.h"

#include "../fakes/FakePlatform.h"
#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace orvanta {
namespace {

// The third figure of a position is hundredths of a minute, not seconds: 51.30.45N is 51 +
// 30.45/60 = 51.5075 degrees, and 000.07.50W is 7.50/60 = 0.125 degrees west.
const std::string kLine = " G4ABC-9     />        51.30.45N  000.07.50W     12.3   45      12/12 10:00:00";

// Everything a key action list types, as text; named keys as {NAME}.
std::string typed(const std::vector<KeyAction>& keys) {
  std::string out;
  for (const auto& k : keys) {
    // Modifiers come out as prefixes in front of their key, in the fixed order ^ % +, so the
    // expected texts must use that order too.
    if (k.modifiers & kCtrl) out += "^";
    if (k.modifiers & kAlt) out += "%";
    if (k.modifiers & kShift) out += "+";
    if (k.named) {
      out += "{" + keyName(k.key) + "}";
    } else if (k.character < 0x80) {
      out += static_cast<char>(k.character);
    } else {
      // Only characters below 0x80 fit a char as they are; anything above becomes one question
      // mark, so the text keeps one mark per key.
      out += "?";
    }
  }
  return out;
}

// Test order matters in the fixture's setup: the files and the fake host must be ready before the
// add-on is built and started, because it takes its map list, settings and stations from them.
class DisplayTest : public ::testing::Test, protected testing::FakePlatform {
 protected:
  testing::TempDir dir;
  std::unique_ptr<AddOn> addOn;

  void SetUp() override {
    // Rows of this file are counted from 1 in the map choice, since row 0 is the station host's
    // own entry. So map.mac is row 1, the missing macro is row 2 and the host-only entry is row 3.
    dir.write("orvanta.mps",
              "map.mac|Test Map|Test Map Window\r\nnone.mac|Missing|Test Map Window\r\n"
              "host.mac|Host only|UI-View32\r\n");
    dir.write("map.mac",
              "$strDecLatSign$$strDecLatDegree$.$strDecLatFractional$ "
              "$strDecLonSign$$strDecLonDegree$.$strDecLonFractional${ENTER}\r\n");
    // Selects row 1, the entry with map.mac, so a test that touches no choice plays that macro.
    dir.write("orvanta.ini", "MAP=1\r\n");
    host.stationLines = {kLine};
    HostStation station;
    station.Callsign = "G4ABC-9";
    // Chosen so that rounding shows in both units: 45.7 m becomes 46 m, and 45.7 x 3.28084 = 149.9
    // becomes 150 ft.
    station.Altitude = 45.7f;
    station.Speed = 10.f;
    station.Course = 270;
    host.stations["G4ABC-9"] = station;
    // The open window's title is longer than the name in orvanta.mps, so the display has to find
    // it without an exact match.
    mapWindow.titles = {"Test Map Window - file.map"};
    addOn = std::make_unique<AddOn>(services(), dir.path());
    ASSERT_TRUE(addOn->startUp());
  }

  const PlaceholderValues& values() { return addOn->display().values(); }
  // Puts a single line in the host's list, reloads and displays it. With one line there is no
  // doubt about which one is selected after the reload.
  void displayLine(const std::string& line) {
    host.stationLines = {line};
    addOn->refreshPressed();
    addOn->displayPressed();
  }
  std::vector<std::string> trace() { return addOn->debugWindow().lines.lines(); }
};

// Follows one line through every stage: the position texts, their split parts, decimal degrees,
// grid metres, rounded heights and speeds, and last the keys typed.
TEST_F(DisplayTest, WorkedExampleMemberByMember) {
  addOn->displayPressed();
  const PlaceholderValues& v = values();
  EXPECT_EQ(v.latitudeText, "51.30.45N");
  EXPECT_EQ(v.longitudeText, "000.07.50W");
  EXPECT_EQ(v.strLatDegree, "51");
  EXPECT_EQ(v.strLatMinutes, "30");
  EXPECT_EQ(v.strLatSecounds, "45");
  EXPECT_EQ(v.strLatDirection, "N");
  EXPECT_EQ(v.strLonDegree, "000");
  EXPECT_EQ(v.strLonMinutes, "07");
  EXPECT_EQ(v.strLonSecounds, "50");
  EXPECT_EQ(v.strLonDirection, "W");
  EXPECT_FLOAT_EQ(v.decimalLatitude, 51.5075f);
  EXPECT_EQ(v.strDecLatSign, "");
  EXPECT_EQ(v.strDecLatDegree, "51");
  EXPECT_EQ(v.strDecLatFractional, "5075");
  EXPECT_FLOAT_EQ(v.decimalLongitude, -0.125f);
  // The sign has a field of its own because the degrees of -0.125 are "0", which cannot carry a
  // minus. A macro that leaves the sign out would show this station east of Greenwich.
  EXPECT_EQ(v.strDecLonSign, "-");
  EXPECT_EQ(v.strDecLonDegree, "0");
  EXPECT_EQ(v.strDecLonFractional, "125");
  EXPECT_NEAR(v.eastingsMetres, 530142.4, 0.5);
  EXPECT_NEAR(v.northingsMetres, 180496.3, 0.5);
  // The text holds whole metres: 530142.4 gives 530142.
  EXPECT_EQ(v.eastings, "530142");
  EXPECT_EQ(v.northings, "180496");
  EXPECT_EQ(v.height_ft, 150.f);
  EXPECT_EQ(v.height_m, 46.f);
  EXPECT_EQ(v.waypointHeight, 46.f);
  // The host's speed is in knots: 10 x 1.15078 gives 11.5 mph and 10 x 1.852 gives 18.5 km/h, each
  // to one decimal.
  EXPECT_FLOAT_EQ(v.speed_mph, 11.5f);
  EXPECT_FLOAT_EQ(v.speed_kmh, 18.5f);
  EXPECT_EQ(v.direction, 270);
  EXPECT_EQ(v.callsign, "G4ABC-9");

  ASSERT_EQ(mapWindow.sent.size(), 1u);
  EXPECT_EQ(typed(mapWindow.sent[0]), "51.5075 -0.125{ENTER}");
  EXPECT_EQ(mapWindow.activated, std::vector<std::string>{"Test Map Window"});
  EXPECT_EQ(addOn->statusLine.text(), "");
}

// The placeholders added after the first 24: one line that uses them all.
TEST_F(DisplayTest, AddedPlaceholdersGiveDecimalDegreesLocatorUtmAndGridReferences) {
  // The locator can be worked by hand. Longitude -0.125 + 180 = 179.875 gives I, 9, w and 5;
  // latitude 51.5075 + 90 = 141.5075 gives O, 1, m and 1; interleaved that is IO91wm51.
  dir.write("map.mac",
            "$decLat$ $decLon$ $locator$ $utmZone$ $utmEasting$ $utmNorthing$ $gridRef6$|$gridRef8$|$gridRef10$\r\n");
  // Metres are cut, not rounded: northing 5710182.509 is typed as 5710182, and 80396 shortens to
  // 8039 and 803. The grid references also come from a closer conversion than $eastings$, which
  // gives 530142 for this position where the reference stands for 530222.
  addOn->displayPressed();
  ASSERT_EQ(mapWindow.sent.size(), 1u);
  // UTM as PROJ's cs2cs gives it for 51.5075 N 0.125 W: 699510.067 5710182.509 in zone 30.
  // The National Grid as cs2cs EPSG:4326 EPSG:27700 gives it: 530222.769 180396.189.
  EXPECT_EQ(typed(mapWindow.sent[0]),
            "51.507500 -0.125000 IO91wm51 30U 699510 5710182 TQ 302 803|TQ 3022 8039|TQ 30222 80396");
}

TEST_F(DisplayTest, FeetFollowTheSetting) {
  // The units setting changes only which height goes to the waypoint; without this click the same
  // station gives 46, its height in metres.
  addOn->settings().menuOptionsUnitsFeet_Click();
  addOn->displayPressed();
  EXPECT_EQ(values().waypointHeight, 150.f);
}

TEST_F(DisplayTest, TraceOfOneRequest) {
  // The debug window has to be open before the display, since a display made while it is closed
  // leaves no trace.
  addOn->menuOptionsDebugMacro_Click();
  addOn->displayPressed();
  // The order is fixed: a separator of 40 marks, the time from the fake clock, the station, its
  // height, the window, and then each typed line with its placeholders already filled in.
  const std::vector<std::string> expected = {std::string(40, '>'),           "Macro run at 12/12/2026 14:03:07",
                                             "Callsign [G4ABC-9]",           "Height [46]",
                                             "Map Window [Test Map Window]", "51.5075 -0.125{ENTER}"};
  EXPECT_EQ(trace(), expected);
}

TEST_F(DisplayTest, TheTraceNamesTheRouteWhereThereAreSeveral) {
  mapWindow.route = "Wayland (virtual keyboard, wlroots)";
  addOn->menuOptionsDebugMacro_Click();
  addOn->displayPressed();
  const auto lines = trace();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[4], "Map Window [Test Map Window]");
  // The route is named between the window and the typed keys, so here the keys move down one line.
  EXPECT_EQ(lines[5], "Keys by Wayland (virtual keyboard, wlroots)");
}

TEST_F(DisplayTest, NoTraceWhileTheDebugWindowIsClosed) {
  addOn->displayPressed();
  EXPECT_TRUE(trace().empty());
}

TEST_F(DisplayTest, LocatorLineAndWholeDegrees) {
  // A locator stands for the middle of its square. IO91WM begins at 51 degrees 30 minutes north
  // and is 2.5 minutes high, so its middle is 51.31.25N; in longitude it is 5 minutes wide and its
  // middle is 7.5 minutes west.
  displayLine(" G2LOC       /-               IO91WM             30.5   36      12/12 10:00:00");
  EXPECT_EQ(values().latitudeText, "51.31.25N");
  EXPECT_EQ(values().longitudeText, "000.07.50W");

  displayLine(" G4ABC-9     />        51.00.00N  000.00.00E");
  EXPECT_EQ(values().strDecLatDegree, "51");
  // Whole degrees still give digits after the point, so a macro that writes degree, point and
  // fraction types 51.0000 and not a bare "51.".
  EXPECT_EQ(values().strDecLatFractional, "0000");
  EXPECT_EQ(values().strDecLonSign, "");  // 0 is not below 0
  EXPECT_EQ(values().strDecLonDegree, "0");
  EXPECT_EQ(values().strDecLonFractional, "0000");
}

TEST_F(DisplayTest, DecimalTextsUseAPointInACommaRegion) {
  // A region that writes decimals with a comma must not change how the number is split into
  // degrees and fraction, nor put a comma into what the map program receives.
  regional.german = true;
  addOn->displayPressed();
  EXPECT_EQ(typed(mapWindow.sent.back()), "51.5075 -0.125{ENTER}");
  EXPECT_EQ(values().eastings, "530142");
}

TEST_F(DisplayTest, GridTextsAreCutToSixCharacters) {
  // 60.5 N 2 W: northing 1179428.5 m keeps its first six digits.
  displayLine(" G4ABC-9     />        60.30.00N  002.00.00W");
  EXPECT_EQ(values().northings, "117942");
  EXPECT_EQ(values().eastings, "400000");
  // 49.5 N 8 W: a negative easting keeps its sign within the six.
  displayLine(" G4ABC-9     />        49.30.00N  008.00.00W");
  EXPECT_EQ(values().eastings, "-34438");
  // Outside the grid the last values stay.
  displayLine(" G4ABC-9     />        33.52.12S  151.12.45E");
  // The conversion leaves its outputs alone outside 49.5 to 61 N and 8 W to 2 E, and 33.52.12S is
  // far south of that.
  EXPECT_EQ(values().eastings, "-34438");
}

TEST_F(DisplayTest, UnknownStationGivesNoValuesAndKeepsDirection) {
  // This first display stores direction 270. The host has no record of G4NEW, so the second one
  // resets heights and speeds to the no-value marker but leaves the direction as it was.
  addOn->displayPressed();
  displayLine(" G4NEW       />        51.30.45N  000.07.50W");
  EXPECT_EQ(values().height_ft, kNoValue);
  EXPECT_EQ(values().height_m, kNoValue);
  EXPECT_EQ(values().speed_mph, kNoValue);
  EXPECT_EQ(values().speed_kmh, kNoValue);
  EXPECT_EQ(values().waypointHeight, kNoValue);
  EXPECT_EQ(values().direction, 270);
}

TEST_F(DisplayTest, KnownStationWithoutAltitudeAndTiesToEven) {
  // The marker must pass through unconverted and unrounded, while the speed of the same record is
  // still worked out.
  host.stations["G4ABC-9"].Altitude = kNoValue;
  addOn->displayPressed();
  EXPECT_EQ(values().height_m, kNoValue);
  EXPECT_FLOAT_EQ(values().speed_kmh, 18.5f);
  host.stations["G4ABC-9"].Altitude = 2.5f;
  addOn->displayPressed();
  // A tie goes to the even neighbour: 2.5 becomes 2, where rounding half up would give 3.
  EXPECT_EQ(values().height_m, 2.f);
}

TEST_F(DisplayTest, NothingSelectedDoesNothing) {
  addOn->stationLines.select(-1);
  // An old text is put there first, to show that a display with nothing selected returns before it
  // touches the status line.
  addOn->statusLine.setText("kept");
  addOn->displayPressed();
  EXPECT_TRUE(mapWindow.activated.empty());
  EXPECT_EQ(addOn->statusLine.text(), "kept");
}

TEST_F(DisplayTest, TranslationFailures) {
  for (const char* line : {" G4ABC-9     />        51-30-45N  000.07.50W",  // one point too few
                           " G2LOC       /-               IO9"}) {          // no full locator
    mapWindow.activated.clear();
    displayLine(line);
    EXPECT_EQ(addOn->statusLine.text(), "ERROR: During Co-ordinates translation") << line;
    EXPECT_TRUE(mapWindow.activated.empty());
  }
  // The good line is loaded while the host still answers, so the failure that follows can only
  // come from the host and not from the line.
  host.stationLines = {kLine};
  addOn->refreshPressed();
  host.hostReachable = false;  // the host went away: said as such, and nothing is played
  addOn->displayPressed();
  EXPECT_EQ(addOn->statusLine.text(), "Not displayed: the station host does not answer. Is orvanta-host running?");
  EXPECT_TRUE(mapWindow.activated.empty());
}

// A Display pressed as the host began to answer late was dropped without a
// word once it answered again, after "Orvanta waits for it" had promised
// otherwise. It is not done later, and the status says so then and after.
TEST_F(DisplayTest, ADisplayTheLateHostMissedIsSaidNotDone) {
  host.stationLines = {kLine};
  addOn->refreshPressed();
  host.hostReachable = false;
  addOn->displayPressed();
  host.events.AnswersLate(true);
  EXPECT_EQ(addOn->statusLine.text(),
            "Not displayed: the station host is busy and answers late; press Display again once it answers.");
  host.hostReachable = true;
  host.events.AnswersLate(false);
  EXPECT_EQ(addOn->statusLine.text(),
            "The station host answers again. The Display pressed while it was busy was not done.");
  EXPECT_TRUE(mapWindow.activated.empty());
}

TEST_F(DisplayTest, RunnerFailureTexts) {
  // The text, and what to do about it.
  const std::string notRunning =
      "Failed calling window Test Map Window. Is Test Map running, with a window whose title begins with \"Test Map "
      "Window\"?";
  mapWindow.titles.clear();
  addOn->displayPressed();
  EXPECT_EQ(addOn->statusLine.text(), notRunning);

  mapWindow.titles = {"Test Map Window"};
  addOn->mapProgramChoice.select(2);  // its macro file is missing
  addOn->displayPressed();
  EXPECT_EQ(addOn->statusLine.text().rfind("Error ", 0), 0u);
  EXPECT_NE(addOn->statusLine.text().find("No such file"), std::string::npos);

  addOn->mapProgramChoice.select(-1);  // nothing selected: the pipeline's failure
  addOn->displayPressed();
  EXPECT_EQ(addOn->statusLine.text(), "ERROR: During Co-ordinates translation");

  // Where no route reaches the desktop's own programs, why is said once.
  mapWindow.titles.clear();
  mapWindow.unreachableWhy = "Run it under XWayland";
  addOn->mapProgramChoice.select(1);
  addOn->displayPressed();
  EXPECT_EQ(addOn->statusLine.text(), "Failed calling window Test Map Window. Run it under XWayland");
  addOn->displayPressed();
  EXPECT_EQ(addOn->statusLine.text(), notRunning);
  // What this attempt lacked is said each time.
  mapWindow.failureWhy = "The desktop was not allowed to lend Orvanta a keyboard";
  for (int i = 0; i < 2; ++i) {
    addOn->displayPressed();
    EXPECT_EQ(addOn->statusLine.text(),
              "Failed calling window Test Map Window. The desktop was not allowed to lend Orvanta a keyboard");
  }
}

TEST_F(DisplayTest, HostOnlyRowsPlayNothing) {
  addOn->menuOptionsDebugMacro_Click();
  // Both rows name the station host itself as the window. The display succeeds, clears the old
  // status and traces the window, but activates nothing and types nothing.
  for (std::int16_t row : {std::int16_t{0}, std::int16_t{3}}) {
    addOn->mapProgramChoice.select(row);
    addOn->statusLine.setText("old");
    // Emptied in each round, so that the last trace line belongs to this row and not to the one
    // before.
    addOn->debugWindow().clearPressed();
    addOn->displayPressed();
    EXPECT_EQ(addOn->statusLine.text(), "");
    EXPECT_EQ(trace().back(), "Map Window [UI-View32]");
  }
  EXPECT_TRUE(mapWindow.activated.empty());
}

TEST_F(DisplayTest, MacroLinesYieldsBlanksAndLiteralValues) {
  // Of these five lines only three are typed. The first is a yield, as case and surrounding blanks
  // do not count; the second is blank; the third has more than the one word and is ordinary text.
  // Placeholder names do heed case, so $StrLatDegree$ stays as written.
  dir.write("map.mac",
            "  doevents  \r\n"
            "   \r\n"
            "DOEVENTS now\r\n"
            "$callsign$ $StrLatDegree$ $time$ $date$\r\n"
            "$direction$ $speed_mph$ $height_m$ $height_ft$ $strLatDegree$$strLatDegree$\r\n");
  host.stationLines = {" %{F4}~^a    />        51.30.45N  000.07.50W"};
  HostStation odd;
  odd.Callsign = "%{F4}~^a";
  odd.Altitude = kNoValue;
  odd.Speed = 10.f;
  odd.Course = 90;
  host.stations[odd.Callsign] = odd;
  addOn->refreshPressed();
  int yields = events.yields;
  addOn->displayPressed();
  EXPECT_EQ(events.yields, yields + 1);  // only the lone doevents line yields
  ASSERT_EQ(mapWindow.sent.size(), 3u);
  EXPECT_EQ(typed(mapWindow.sent[0]), "DOEVENTS now");
  // The callsign is typed as its own characters: no Alt+F4, no Enter, no Ctrl+A.
  EXPECT_EQ(typed(mapWindow.sent[1]), "%{F4}~^a $StrLatDegree$ 14:03:07 12/12/2026");
  // A value that is missing is typed as its marker, -99999, for metres and feet alike.
  EXPECT_EQ(typed(mapWindow.sent[2]), "90 11.5 -99999 -99999 5151");
}

// An object named like a token reached the map program as the time or the date.
TEST_F(DisplayTest, ValuesFromTheAirAreNeverReadForTokens) {
  dir.write("map.mac", "$callsign$|$date$|$callsign$$time$\r\n");
  // The second callsign also ends in the beginning of a placeholder name, which must not join up
  // with the macro text that follows it.
  host.stationLines = {" $time$      />        51.30.45N  000.07.50W", " $date$$cal  />        51.30.45N  000.07.50W"};
  addOn->refreshPressed();
  addOn->stationLines.select(0);
  addOn->displayPressed();
  EXPECT_EQ(typed(mapWindow.sent.back()), "$time$|12/12/2026|$time$14:03:07");
  addOn->stationLines.select(1);
  addOn->displayPressed();
  EXPECT_EQ(typed(mapWindow.sent.back()), "$date$$cal|12/12/2026|$date$$cal14:03:07");
}

// The macro file is kept between Displays, and read again once it changed,
// even by a same-size edit a moment after the last, where the file system
// gives no notice of changes: its stamp is looked at each time.
TEST_F(DisplayTest, AnEditedMacroIsReadAgain) {
  const auto age = [&](std::chrono::hours hours) {
    std::filesystem::last_write_time(dir.file("map.mac"), std::filesystem::file_time_type::clock::now() - hours);
  };
  dir.write("map.mac", "one\r\n");
  // Two hours back, so that the next write is certain to carry a different stamp.
  age(std::chrono::hours(2));
  addOn->displayPressed();
  addOn->displayPressed();
  dir.write("map.mac", "two\r\n");
  addOn->displayPressed();
  // Within the same tick of the file system's clock: the same stamp.
  dir.write("map.mac", "six\r\n");
  addOn->displayPressed();
  dir.write("map.mac", "ten\r\n");
  // This stamp is older than the last one seen. Any difference has to count as a change; a test
  // for a newer stamp would go on playing "six".
  age(std::chrono::hours(1));
  addOn->displayPressed();
  std::vector<std::string> lines;
  for (const auto& keys : mapWindow.sent) lines.push_back(typed(keys));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "one", "two", "six", "ten"}));
}

// Where the file system gives notice, a Display does not look at the file
// while no change was told; a change told reads it again.
TEST_F(DisplayTest, AWatchedMacroIsReadAgainWhenAChangeIsTold) {
  fileWatch.gives = true;
  dir.write("map.mac", "one\r\n");
  addOn->displayPressed();
  EXPECT_EQ(fileWatch.watched, std::vector<std::string>{dir.file("map.mac")});
  // Changed on disk but not announced: the next display still types "one", which shows that the
  // file was not looked at. Raising the count below is the notice.
  dir.write("map.mac", "two\r\n");
  addOn->displayPressed();
  ++fileWatch.count;
  addOn->displayPressed();
  addOn->displayPressed();
  std::vector<std::string> lines;
  for (const auto& keys : mapWindow.sent) lines.push_back(typed(keys));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "one", "two", "two"}));
}

TEST_F(DisplayTest, NotationErrorStopsTheMacro) {
  // Lines are parsed as they are reached, so "first" is already typed when the bad name on the
  // second line ends the macro.
  dir.write("map.mac", "first\r\n{NOSUCHKEY}\r\nnever\r\n");
  addOn->displayPressed();
  ASSERT_EQ(mapWindow.sent.size(), 1u);
  EXPECT_EQ(addOn->statusLine.text(), "Error unknown key name {NOSUCHKEY} at character 1");
  // A failure while sending takes the same path: its text follows "Error " on the status line.
  mapWindow.failWith = "the focus has moved away from the map window; the macro was stopped";
  addOn->displayPressed();
  EXPECT_EQ(addOn->statusLine.text(), "Error the focus has moved away from the map window; the macro was stopped");
}

// A macro of 100,000 lines, or one line of megabytes, froze the window for
// as long as it typed, and nothing could stop it.
TEST_F(DisplayTest, ALongMacroLetsTheWindowAnswerAndEscapeStopsIt) {
  std::string manyLines;
  for (int i = 0; i < 1000; ++i) manyLines += "line\r\n";
  const struct Case {
    const char* what;
    std::string macro;
    std::size_t linesSent;
  } cases[] = {
      {"many lines", manyLines, 4},
      {"one long line", std::string(20000, 'x') + "\r\nnever\r\n", 1},
  };
  for (const auto& c : cases) {
    dir.write("map.mac", c.macro);
    mapWindow.sent.clear();
    mapWindow.keysTyped = 0;
    // Each line takes 30 ms, each key 0.1 ms.
    mapWindow.onSend = [&] { clock.steady += std::chrono::milliseconds(30); };
    mapWindow.onKey = [&] { clock.steady += std::chrono::microseconds(100); };
    const int yields = events.yields;
    // Queued callbacks run when the add-on yields, so a macro that never yielded would play to its
    // end and this stop would come too late.
    events.pending.push_back([&] { addOn->stopMacro(); });  // Escape, once the window answers
    addOn->displayPressed();
    EXPECT_GT(events.yields, yields) << c.what;
    EXPECT_EQ(mapWindow.sent.size(), c.linesSent) << c.what;
    EXPECT_LT(mapWindow.keysTyped, 2000u) << c.what;
    EXPECT_EQ(addOn->statusLine.text(), "Error the macro was stopped (Escape)") << c.what;
  }
  // The next Display plays as usual.
  dir.write("map.mac", "again\r\n");
  mapWindow.sent.clear();
  addOn->displayPressed();
  EXPECT_EQ(mapWindow.sent.size(), 1u);
  EXPECT_EQ(addOn->statusLine.text(), "");
}

// A line of megabytes grew the add-on by gigabytes and held the display
// while it typed: the file is refused with its name and line, nothing typed.
TEST_F(DisplayTest, AMacroLineBeyondTheLimitIsRefused) {
  // A line of exactly the limit is still accepted. One character more refuses the whole file
  // before any key goes out, unlike a notation error, so not even "first" is typed.
  dir.write("map.mac", "first\r\n" + std::string(kMaxHandEditedLine, 'x') + "\r\n");
  addOn->displayPressed();
  EXPECT_EQ(mapWindow.sent.size(), 2u) << addOn->statusLine.text();
  dir.write("map.mac", "first\r\n" + std::string(kMaxHandEditedLine + 1, 'x') + "\r\n");
  mapWindow.sent.clear();
  addOn->displayPressed();
  EXPECT_TRUE(mapWindow.sent.empty());
  EXPECT_EQ(addOn->statusLine.text(),
            "Error Cannot read " + dir.file("map.mac") + ": line 2 is longer than 65536 characters");
}

TEST_F(DisplayTest, EscapeAlsoDropsTheRestOfADisplayAll) {
  dir.write("map.mac", "$callsign$\r\nDOEVENTS\r\n$callsign$\r\n");
  host.stationLines = {kLine, " G4XYZ       />        51.00.00N  001.00.00W",
                       " M0AAA       />        50.00.00N  002.00.00W"};
  addOn->refreshPressed();
  events.pending.push_back([&] { addOn->stopMacro(); });
  addOn->displayAllPressed();
  // The stop arrives at the first station's yield: its second callsign line and both remaining
  // stations are dropped.
  EXPECT_EQ(mapWindow.sent.size(), 1u);
}

TEST_F(DisplayTest, TrackedStationGetsAWaypoint) {
  addOn->trackedStations().addStationToTracking("G4ABC-9");
  addOn->displayPressed();
  const TrackedStation& s = addOn->trackedStations().slot(0);
  ASSERT_EQ(s.waypointCount, 1);
  // The waypoint holds a double made from a float, so the expected value takes the same path; the
  // plain double 51.5075 differs in the later digits.
  EXPECT_DOUBLE_EQ(s.waypoints[0].latitude, static_cast<double>(51.5075f));
  EXPECT_DOUBLE_EQ(s.waypoints[0].longitude, static_cast<double>(-0.125f));
  EXPECT_EQ(s.waypoints[0].height, 46.f);
}

TEST_F(DisplayTest, DisplayAskedForDuringAMacroWaitsForItsEnd) {
  dir.write("map.mac", "$callsign$\r\nDOEVENTS\r\n$callsign$\r\n");
  host.stationLines = {kLine, " G4XYZ       />        51.00.00N  001.00.00W"};
  addOn->refreshPressed();
  // Only the second station is tracked, so its waypoint shows that the delayed display ran in full
  // and not just its keys.
  addOn->trackedStations().addStationToTracking("G4XYZ");
  // A click on the second line arrives while the first macro yields.
  events.pending.push_back([&] {
    addOn->stationLines.select(1);
    addOn->displayPressed();
  });
  addOn->stationLines.select(0);
  addOn->displayPressed();
  ASSERT_EQ(mapWindow.sent.size(), 4u);
  EXPECT_EQ(typed(mapWindow.sent[0]), "G4ABC-9");
  EXPECT_EQ(typed(mapWindow.sent[1]), "G4ABC-9");  // the running macro kept its values
  EXPECT_EQ(typed(mapWindow.sent[2]), "G4XYZ");
  EXPECT_EQ(typed(mapWindow.sent[3]), "G4XYZ");
  EXPECT_EQ(addOn->trackedStations().slot(0).waypointCount, 1);  // no waypoint lost
}

TEST_F(DisplayTest, DisplayAllPlaysEachLineAndRestoresTheSelection) {
  host.stationLines = {kLine, " G4XYZ       />        51.00.00N  001.00.00W",
                       " M0AAA       />        50.00.00N  002.00.00W"};
  addOn->refreshPressed();
  addOn->stationLines.select(1);
  addOn->displayAllPressed();
  EXPECT_EQ(mapWindow.sent.size(), 3u);
  EXPECT_EQ(addOn->stationLines.selectedIndex(), 1);
}

// A reload during a yield used to make Display All skip or repeat stations.
TEST_F(DisplayTest, DisplayAllShowsEachStationOnceWhateverAReloadDoes) {
  dir.write("map.mac", "$callsign$\r\nDOEVENTS\r\n");
  const std::string xyz = " G4XYZ       />        51.00.00N  001.00.00W";
  const std::string aaa = " M0AAA       />        50.00.00N  002.00.00W";
  const std::string moved = " M0AAA       />        50.10.00N  002.00.00W";
  const std::string added = " M0NEW       />        49.00.00N  002.00.00W";
  const struct Case {
    const char* what;
    std::vector<std::string> after;  // the host's list from the first yield on
    std::vector<std::string> shown;
    std::int16_t selected;
  } cases[] = {
      {"shrinks: the stations gone are shown as they stood", {kLine}, {"G4ABC-9", "G4XYZ", "M0AAA"}, 0},
      {"grows in front: nothing twice, nothing skipped", {added, kLine, xyz, moved}, {"G4ABC-9", "G4XYZ", "M0AAA"}, 3},
      {"reordered", {moved, xyz, kLine}, {"G4ABC-9", "G4XYZ", "M0AAA"}, 0},
  };
  for (const auto& c : cases) {
    host.stationLines = {kLine, xyz, aaa};
    addOn->refreshPressed();
    addOn->stationLines.select(2);
    // Marks the line as the user's own choice, which is what a reload looks for again; here it
    // must lead back to M0AAA wherever it now stands.
    addOn->stationSelected();  // the user chose M0AAA
    mapWindow.sent.clear();
    const std::vector<std::string> after = c.after;
    events.pending.push_back([&, after] {
      host.stationLines = after;
      addOn->refreshPressed();
    });
    addOn->displayAllPressed();
    std::vector<std::string> shown;
    for (const auto& keys : mapWindow.sent) shown.push_back(typed(keys));
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_EQ(addOn->stationLines.selectedIndex(), c.selected) << c.what;
    // Two cases end at index 0, so the size of the list tells them apart: only the shrunken list
    // has lost M0AAA, and there the selection falls to the one line left.
    EXPECT_EQ(lineCallsign(addOn->stationLines.selectedText()),
              c.selected == 0 && c.after.size() == 1 ? "G4ABC-9" : "M0AAA")
        << c.what;
  }
}

TEST_F(DisplayTest, DisplayAllOverAnEmptyList) {
  host.stationLines.clear();
  addOn->refreshPressed();
  addOn->displayAllPressed();
  EXPECT_TRUE(mapWindow.activated.empty());
  // The list must be showing again afterwards, even when there was no line to walk through.
  EXPECT_TRUE(addOn->stationLines.visible());
}

TEST(DebugWindow, CapClipboardClearAndClose) {
  MenuItem menu;
  testing::FakeClipboard clipboard;
  testing::FakeDialogs dialogs;
  DebugWindow window(menu, clipboard, dialogs);
  window.menuOptionsDebugMacro_Click();
  EXPECT_TRUE(menu.checked());
  EXPECT_TRUE(window.isOpen());
  EXPECT_FALSE(window.clipboardOutputButton.enabled());
  for (int i = 1; i <= 150; ++i) window.addDebug("line " + std::to_string(i));
  EXPECT_EQ(window.lines.count(), 101);
  EXPECT_EQ(window.lines.line(0), "line 50");
  EXPECT_EQ(window.lines.selectedIndex(), 100);
  EXPECT_TRUE(window.clipboardOutputButton.enabled());

  window.clearPressed();
  EXPECT_EQ(window.lines.count(), 0);
  EXPECT_EQ(clipboard.text, "");
  EXPECT_FALSE(window.clipboardOutputButton.enabled());
  window.addDebug("only");
  // The copy button follows the content: off while the list is empty, on again with the first line
  // added.
  EXPECT_TRUE(window.clipboardOutputButton.enabled());
  window.clipboardOutputPressed();
  EXPECT_EQ(clipboard.text, "only\r\n");
  EXPECT_EQ(dialogs.messages.back(), "Data copied to clipboard");

  clipboard.busy = true;  // another program holds it: a message, nothing ends
  window.clipboardOutputPressed();
  EXPECT_NE(dialogs.messages.back().find("in use"), std::string::npos);
  clipboard.busy = false;

  // Both ways of closing have to clear the menu's check mark, because the same menu item opens the
  // window again.
  window.windowClosing();  // the close box
  EXPECT_FALSE(menu.checked());
  EXPECT_FALSE(window.isOpen());
  window.menuOptionsDebugMacro_Click();
  EXPECT_EQ(window.lines.count(), 0);  // reopened empty
  EXPECT_FALSE(window.clipboardOutputButton.enabled());
  window.closePressed();  // Close
  EXPECT_FALSE(menu.checked());
}

}  // namespace
}  // namespace orvanta
