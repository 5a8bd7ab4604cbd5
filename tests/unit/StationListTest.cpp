#include "stations/StationLine.h"
#include "stations/StationList.h"

#include "../fakes/FakeHost.h"
#include "../fakes/FakeServices.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(LineCallsign, CallsignRule) {
  const struct Case {
    const char* line;
    const char* callsign;
  } cases[] = {
      {" G4ABC-9*   />        51.30.00N  000.07.50W", "G4ABC-9"},
      {" G4ABC-9    />        51.30.00N  000.07.50W", "G4ABC-9"},
      {" G4ABC**    ", "G4ABC*"},  // only one "*" goes
      {" VK2XYZ-12  rest", "VK2XYZ-12"},
      {" ABCDEFGHIJKLMN", "ABCDEFGHIJK"},  // columns 2 to 12 only
      {" G4", "G4"},
      {"", ""},
      {" *", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lineCallsign(c.line), c.callsign) << '"' << c.line << '"';
}

TEST(StationLineColumns, PositionTextsKeyAndLocator) {
  const std::string line = " G4ABC-9     />        51.30.00N  000.07.50W     12.3";
  EXPECT_EQ(lineLatitudeText(line), "51.30.00N");
  EXPECT_EQ(lineLongitudeText(line), "000.07.50W");
  EXPECT_EQ(positionKey(line), "51.30.00N  000.07.50W");
  EXPECT_FALSE(isLocatorLine(line));

  const std::string locator = " G2LOC       /-               IO91LG             30.5";
  EXPECT_TRUE(isLocatorLine(locator));
  EXPECT_EQ(lineLocator(locator), "IO91LG");

  EXPECT_EQ(positionKey(" G4ABC"), "");  // shorter than column 24
}

TEST(BeaconLine, PositionTextsStandInTheirColumns) {
  const std::string line = beaconLine("G4ABC-9", "51.30.00N", "000.07.50W");
  EXPECT_EQ(line, " G4ABC-9               51.30.00N  000.07.50W");
  EXPECT_EQ(lineLatitudeText(line), "51.30.00N");
  EXPECT_EQ(lineLongitudeText(line), "000.07.50W");
  EXPECT_EQ(lineCallsign(line), "G4ABC-9");
  // An overlong name is cut so that the position texts keep their columns.
  EXPECT_EQ(positionKey(beaconLine(std::string(30, 'X'), "51.30.00N", "000.07.50W")), "51.30.00N  000.07.50W");
}

// A beacon's pass scans for its few callsigns; a walk that asks for many gets
// an index. Both must give the same lines, and forget them when the list changes.
TEST(LineFinder, ScansAndIndexAgree) {
  ListControl list;
  for (int i = 0; i < 40; ++i) list.addItem(" C" + std::to_string(i % 20) + (i % 3 == 0 ? "*" : ""));
  LineFinder finder(list);
  for (int round = 0; round < 2; ++round) {
    for (int c = 0; c < 20; ++c) {
      const std::string callsign = "C" + std::to_string(c);
      ASSERT_EQ(finder.count(callsign), 2) << callsign;
      EXPECT_EQ(finder.find({callsign, 0}), c) << callsign;
      EXPECT_EQ(finder.find({callsign, 1}), c + 20) << callsign;
      EXPECT_EQ(finder.find({callsign, 2}), -1) << callsign;
    }
    EXPECT_EQ(finder.count("NONE"), 0);
    EXPECT_EQ(finder.refOf(25)->occurrence, 1);
    list.clear();  // the lines move: what was found before is not kept
    for (int i = 39; i >= 0; --i) list.addItem(" C" + std::to_string(19 - i % 20));
  }
}

class StationListTest : public ::testing::Test {
 protected:
  testing::FakeHost host;
  testing::FakeDialogs dialogs;
  testing::FakeEventLoop events;
  ListControl list;
  TextControl caption{"Orvanta Interface"};
  StationList stations{list, caption, host, dialogs, events};

  void hostHas(int stationLines, int objectLines) {
    host.stationLines.clear();
    for (int i = 0; i < stationLines; ++i) host.stationLines.push_back(" S" + std::to_string(i));
    host.objectLines = std::vector<std::string>{};
    for (int i = 0; i < objectLines; ++i) host.objectLines->push_back(" O" + std::to_string(i));
  }
};

TEST_F(StationListTest, CaptionCountsStationAndObjectLines) {
  hostHas(12, 3);
  stations.refreshStationList();
  EXPECT_EQ(list.count(), 15);
  EXPECT_EQ(list.line(12), " O0");
  EXPECT_EQ(caption.text(), "Orvanta Interface [15]");
  EXPECT_TRUE(list.visible());
}

TEST_F(StationListTest, EmptyHostLeavesTheCaptionAlone) {
  hostHas(0, 0);
  stations.refreshStationList();
  EXPECT_EQ(caption.text(), "Orvanta Interface");
  EXPECT_EQ(list.selectedIndex(), -1);
  hostHas(2, 0);
  stations.refreshStationList();
  EXPECT_EQ(caption.text(), "Orvanta Interface [2]");

  host.objectLines.reset();  // no object list from the host
  stations.refreshStationList();
  EXPECT_EQ(list.count(), 2);
}

TEST_F(StationListTest, ReloadKeepsTheSelectedPositionNotTheStation) {
  hostHas(10, 0);
  stations.refreshStationList();
  list.select(3);
  stations.refreshStationList();
  EXPECT_EQ(list.selectedIndex(), 3);

  list.select(7);
  hostHas(5, 0);
  stations.refreshStationList();
  EXPECT_EQ(list.selectedIndex(), 0);  // 7 no longer exists

  list.select(-1);
  stations.refreshStationList();
  EXPECT_EQ(list.selectedIndex(), 0);
}

TEST_F(StationListTest, SelectingALineIsNoNewContent) {
  hostHas(3, 0);
  stations.refreshStationList();
  const auto revision = list.revision();
  list.select(2);
  EXPECT_EQ(list.revision(), revision);  // a widget keeps its lines and scroll position
}

TEST_F(StationListTest, ListIsDrawnOnceAfterTheReload) {
  hostHas(100, 0);
  int draws = 0;
  list.changed = [&] { ++draws; };
  stations.refreshStationList();
  EXPECT_LE(draws, 3);  // hide, show and the selection: not one per line
}

TEST_F(StationListTest, FindSearchesFromTheSelectionOn) {
  host.stationLines = {" G4ABC       51.30.00N", " g4abc       51.30.00N", " G4XYZ       33.52.12S",
                       " G4ABC-9     51.30.00N"};
  host.objectLines = std::vector<std::string>{};
  stations.refreshStationList();  // line 0 selected

  dialogs.answers = {"g4abc"};  // searched as G4ABC, from line 1
  stations.find();
  EXPECT_EQ(dialogs.prompts.back(), "Enter callsign to search for");
  EXPECT_EQ(list.selectedIndex(), 3);
  EXPECT_TRUE(dialogs.messages.empty());

  // From the last line the search starts at the top.
  stations.findStationInList("S");
  EXPECT_EQ(list.selectedIndex(), 2);  // any column: the S of a southern latitude
}

TEST_F(StationListTest, FindDoesNotWrapAndReportsNotFound) {
  host.stationLines = {" G4XYZ", " G4ABC", " G4DEF"};
  stations.refreshStationList();
  list.select(1);
  stations.findStationInList("G4XYZ ");  // only above the start
  EXPECT_EQ(list.selectedIndex(), 2);    // the last line stays selected
  EXPECT_EQ(events.yields, 1);           // the yield comes before the message
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "G4XYZ  Not Found");  // the text as passed, spaces kept
}

TEST_F(StationListTest, FindOnAnEmptyListAndCancel) {
  stations.find();  // Cancel: nothing happens
  EXPECT_TRUE(dialogs.messages.empty());
  stations.findStationInList("G4ABC");
  EXPECT_EQ(list.selectedIndex(), -1);
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"G4ABC Not Found"});
}

}  // namespace
}  // namespace orvanta
