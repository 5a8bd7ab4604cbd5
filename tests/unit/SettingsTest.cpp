/*
 * Checks how settings travel between orvanta.ini, the option menus and three choice controls,
 * along with the comma-separated field format and the per-user choice of live links. applySettings
 * loads the file, first writing a default one if there is none, and passes the stored indexes to
 * the controls; saveINI writes the current state back. The fixture's Settings object works on the
 * fixture's own menus, controls and dialogs, so a test reads the outcome there or in the file. The
 * controls need their entries before applySettings, because a stored index is checked against
 * them.
 */
#include "settings/Settings.h"
#include "settings/UserChoices.h"

#include "common/DelimitedFields.h"
#include "../fakes/FakeServices.h"
#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace orvanta {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::FakeDialogs dialogs;
  OptionMenus menus;
  ChoiceControl mapProgram, lineWidth, trackColour;
  // Declared last because members are built in order of declaration, and this one is handed those
  // above.
  Settings settings{dir.path(), menus, StoredChoices{mapProgram, lineWidth, trackColour}, dialogs};

  void SetUp() override {
    for (const char* e : {"UI-View32 Only", "Viking", "Other", "Fourth"}) mapProgram.addItem(e);
    for (int w = 1; w <= 20; ++w) lineWidth.addItem(std::to_string(w));
    for (const char* c : {"Yellow", "Red", "Green", "White", "Black"}) trackColour.addItem(c);
    // Index 4 is width 5 here and Black below, so a test can see the 0 of the default file replace
    // it.
    lineWidth.select(4);
    trackColour.select(4);
  }
};

TEST_F(SettingsTest, FirstStartWritesTheDefaultFile) {
  settings.applySettings();
  EXPECT_EQ(dir.read("orvanta.ini"), "MAP=0\r\nLINE_WIDTH=0\r\nCOLOUR=0\r\n");
  EXPECT_EQ(mapProgram.selectedIndex(), 0);
  EXPECT_EQ(lineWidth.selectedIndex(), 0);    // width 1, replacing the start-up choice
  EXPECT_EQ(trackColour.selectedIndex(), 0);  // Yellow
  EXPECT_TRUE(menus.menuOptionsUnitsMetres.checked());
  EXPECT_FALSE(menus.menuOptionsUnitsFeet.checked());
  EXPECT_TRUE(menus.menuOptionsDisplayHeightValues.checked());
  EXPECT_FALSE(menus.menuFileMinimiseSysTray.checked());
  EXPECT_FALSE(menus.menuOptionsAutoClearTracks.checked());

  // The default file holds three keys, while a save writes eight. FIXED_DECIMAL and
  // AUTO_CLEAR_TARCKS have no text until something sets them, so they are saved empty.
  settings.saveINI();
  EXPECT_EQ(dir.read("orvanta.ini"),
            "MAP=0\r\nLINE_WIDTH=0\r\nCOLOUR=0\r\nDISPLAY_HEIGHT=TRUE\r\nFIXED_DECIMAL=\r\nAS_FEET=FALSE\r\n"
            "AUTO_SYSTRAY=FALSE\r\nAUTO_CLEAR_TARCKS=\r\n");
}

TEST_F(SettingsTest, SavedSettingsReadBack) {
  dir.write("orvanta.ini",
            "MAP=2\r\nLINE_WIDTH=4\r\nCOLOUR=1\r\nDISPLAY_HEIGHT=TRUE\r\nFIXED_DECIMAL=\r\nAS_FEET=FALSE\r\n"
            "AUTO_SYSTRAY=FALSE\r\nAUTO_CLEAR_TARCKS=TRUE\r\n");
  settings.applySettings();
  EXPECT_EQ(mapProgram.selectedIndex(), 2);
  EXPECT_EQ(lineWidth.selectedIndex(), 4);
  EXPECT_EQ(trackColour.selectedIndex(), 1);
  EXPECT_TRUE(menus.menuOptionsAutoClearTracks.checked());
  settings.saveINI();
  EXPECT_EQ(dir.read("orvanta.ini"),
            "MAP=2\r\nLINE_WIDTH=4\r\nCOLOUR=1\r\nDISPLAY_HEIGHT=TRUE\r\nFIXED_DECIMAL=\r\nAS_FEET=FALSE\r\n"
            "AUTO_SYSTRAY=FALSE\r\nAUTO_CLEAR_TARCKS=TRUE\r\n");
}

TEST_F(SettingsTest, KeyMatchingQuirks) {
  // A key may be found further along in a field, but its length is cut from the front: for XMAP=3
  // the key MAP= is four characters, so XMAP goes and =3 stays.
  const struct Case {
    const char* file;
    const char* map;
    const char* displayHeight;
    const char* asFeet;
    bool heightChecked;
    bool feetChecked;
  } cases[] = {
      {"MAP=3\r\n", "3", "TRUE", "FALSE", true, false},                 // others keep their defaults
      {"DISPLAY_HEIGHT=true\r\n", "0", "true", "FALSE", false, false},  // only "TRUE" is true
      {"map=3\r\n", "0", "TRUE", "FALSE", true, false},                 // keys are case-sensitive
      {"XMAP=3\r\n", "=3", "TRUE", "FALSE", true, false},               // value cut by the key's length
      {"AS_FEET=TRUE,X\r\n", "0", "TRUE", "TRUE", true, true},          // two fields
      {"MAP=1\r\nMAP=2\r\n", "2", "TRUE", "FALSE", true, false},        // the last one wins
      {"\"MAP=1,x\"\n", "1,x", "TRUE", "FALSE", true, false},           // quoted field keeps its comma
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    menus = OptionMenus{};  // each case as at a fresh start
    dir.write("orvanta.ini", c.file);
    // A load starts from the default texts again: the second case expects MAP to be 0 although the
    // first one left 3.
    settings.loadINI();
    EXPECT_EQ(settings.texts().MAP, c.map);
    EXPECT_EQ(settings.texts().DISPLAY_HEIGHT, c.displayHeight);
    EXPECT_EQ(settings.texts().AS_FEET, c.asFeet);
    EXPECT_EQ(menus.menuOptionsDisplayHeightValues.checked(), c.heightChecked);
    EXPECT_EQ(menus.menuOptionsUnitsFeet.checked(), c.feetChecked);
    EXPECT_EQ(menus.menuOptionsUnitsMetres.checked(), !c.feetChecked);
  }
}

TEST_F(SettingsTest, StoredIndexesThatAreNoEntry) {
  dir.write("orvanta.ini", "MAP=9\r\nLINE_WIDTH=-1\r\nCOLOUR=x\r\n");
  settings.applySettings();
  EXPECT_EQ(mapProgram.selectedIndex(), 0);   // catalogue shorter than before: first entry
  EXPECT_EQ(lineWidth.selectedIndex(), -1);   // -1 selects nothing
  EXPECT_EQ(trackColour.selectedIndex(), 0);  // not a number: first entry
  // The text becomes =3, which is not a number and so gives the first entry.
  dir.write("orvanta.ini", "XMAP=3\r\n");
  settings.applySettings();
  EXPECT_EQ(mapProgram.selectedIndex(), 0);
}

TEST_F(SettingsTest, NameInAnotherCaseCountsAsPresent) {
  dir.write("Orvanta.INI", "MAP=3\r\n");
  settings.loadINI();
  EXPECT_EQ(settings.texts().MAP, "3");
  // Not replaced by a default file: the one file keeps the user's spelling.
  std::vector<std::string> names;
  // The folder is listed because on a file system that ignores case, asking for orvanta.ini would
  // succeed under either spelling.
  for (const auto& entry : std::filesystem::directory_iterator(fileSystemPath(dir.path()))) {
    names.push_back(utf8Path(entry.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{"Orvanta.INI"});
}

TEST_F(SettingsTest, OptionMenusSave) {
  settings.applySettings();

  settings.menuOptionsUnitsFeet_Click();
  EXPECT_TRUE(menus.menuOptionsUnitsFeet.checked());
  EXPECT_NE(dir.read("orvanta.ini").find("AS_FEET=TRUE\r\n"), std::string::npos);

  // With the file gone, only a fresh write can bring it back, so the second click is seen to save
  // although the tick does not change.
  std::filesystem::remove(dir.file("orvanta.ini"));
  settings.menuOptionsUnitsFeet_Click();  // already checked: still writes
  EXPECT_TRUE(dir.exists("orvanta.ini"));

  settings.menuOptionsAutoClearTracks_Click();
  settings.menuFileMinimiseSysTray_Click();
  settings.menuOptionsDisplayHeightValues_Click();
  // From the defaults, track clearing and the system tray went from off to on and height values
  // from on to off; AS_FEET is still TRUE from the first click.
  EXPECT_EQ(dir.read("orvanta.ini"),
            "MAP=0\r\nLINE_WIDTH=0\r\nCOLOUR=0\r\nDISPLAY_HEIGHT=FALSE\r\nFIXED_DECIMAL=\r\nAS_FEET=TRUE\r\n"
            "AUTO_SYSTRAY=TRUE\r\nAUTO_CLEAR_TARCKS=TRUE\r\n");

  settings.menuOptionsAutoDisplayAll_Click();  // toggles only, saves nothing
  EXPECT_TRUE(menus.menuOptionsAutoDisplayAll.checked());
}

TEST_F(SettingsTest, UnwritableFolderKeepsTheOldFileAndSaysSo) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows writes into folders marked read-only";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
#endif
  dir.write("orvanta.ini", "MAP=2\r\n");
  // Without write permission on the folder no file can be created in it, though orvanta.ini itself
  // could still be overwritten. The test therefore holds only while saving goes through a new
  // file.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  settings.saveINI();
  // Access comes back before the checks, since a failing ASSERT would leave the test with the
  // folder still locked.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(dir.read("orvanta.ini"), "MAP=2\r\n");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("could not be saved"), std::string::npos);
}

TEST_F(SettingsTest, WriteFailureKeepsTheOldFileAndSaysSo) {
  // A folder where the file should be: the write fails whoever runs it.
  testing::TempDir other;
  std::filesystem::create_directory(other.file("orvanta.ini"));
  Settings blocked{other.path(), menus, StoredChoices{mapProgram, lineWidth, trackColour}, dialogs};
  blocked.saveINI();
  EXPECT_TRUE(std::filesystem::is_directory(other.file("orvanta.ini")));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].find("could not be saved"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other.path()), {}), 1);  // no temporary left
}

TEST(DelimitedFields, ReadRule) {
  // Six lines give nine fields: spaces before a field are dropped, text between a closing quote
  // and the comma is skipped, a doubled quote stands for one, an empty line is one empty field and
  // a trailing comma adds another.
  const std::vector<std::string> fields =
      readDelimitedFields({"A,B", "  C", "\"D,E\" junk,F", "\"say \"\"hi\"\"\"", "", "G,"});
  const std::vector<std::string> expected = {"A", "B", "C", "D,E", "F", "say \"hi\"", "", "G", ""};
  EXPECT_EQ(fields, expected);
}

TEST(DelimitedFields, WrittenFieldsReadBackAsThemselves) {
  // Several of these would change if written bare: a comma would split the field, a leading space
  // would be dropped and a leading quote would open a quoted field.
  for (const std::string field : {"G4ABC-9", "A,B", "\"quoted", "in\"side", "a,\"b\"", " lead", "", "trail "}) {
    EXPECT_EQ(readDelimitedFields({writeDelimitedField(field)}), std::vector<std::string>{field}) << field;
  }
  EXPECT_EQ(writeDelimitedField("G4ABC-9"), "G4ABC-9");  // the usual callsign is written as before
}

// The live links' choice as the per-user settings hold it: what was saved
// comes back, and what a hand could have put there falls back to off.
TEST(UserChoicesTest, PositionFeedChoiceComesBackAsSavedAndFallsBackToOff) {
  testing::FakeUserSettingsStore store;
  EXPECT_EQ(readPositionFeedChoice(store).port, 0);
  EXPECT_EQ(readPositionFeedChoice(store).follow, PositionFollower::Follow::ToolbarStation);

  savePositionFeedChoice(store, {2947, PositionFollower::Follow::LastDisplayed, 8123});
  // The choice is stored as a lower-case word and matched exactly, so Displayed further down is
  // not recognised and falls back to the toolbar station.
  EXPECT_EQ(store.values.at({"Orvanta", "PositionFeed", "Follow"}), "displayed");
  const PositionFeedChoice back = readPositionFeedChoice(store);
  EXPECT_EQ(back.port, 2947);
  EXPECT_EQ(back.follow, PositionFollower::Follow::LastDisplayed);
  EXPECT_EQ(back.kmlPort, 8123);

  store.values[{"Orvanta", "PositionFeed", "Port"}] = "not a port";
  store.values[{"Orvanta", "PositionFeed", "Follow"}] = "Displayed";
  EXPECT_EQ(readPositionFeedChoice(store).port, 0);
  EXPECT_EQ(readPositionFeedChoice(store).follow, PositionFollower::Follow::ToolbarStation);

  // Ports are held to 0 to 65535, the range of a 16-bit port number. As 0 also means off, -5 ends
  // up as off.
  EXPECT_EQ(listeningPort(-5), 0);
  EXPECT_EQ(listeningPort(70000), 65535);
  EXPECT_EQ(listeningPort(2947), 2947);
}

}  // namespace
}  // namespace orvanta
