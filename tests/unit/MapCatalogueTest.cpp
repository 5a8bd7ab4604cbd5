/*
 * Checks how bar-separated catalogue text becomes MapProgram rows and the matching entries of a
 * ChoiceControl. Single lines go straight to parseCatalogueLine; the other tests go through the
 * fixture's load, which writes the text to a temporary file and has the catalogue read it back.
 * Rows and entries are expected in the same order, with a built-in row at index 0 ahead of the
 * file's own.
 */
#include "mapmacro/MapCatalogue.h"

#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(CatalogueLine, FieldsAreCutExactly) {
  // A line reads file, name, title, while the row holds file, title, name, so the last two swap
  // places. Only the first two bars cut; later ones stay in the title.
  const struct Case {
    const char* line;
    MapProgram row;  // file, title, name
  } cases[] = {
      {"viking.mac|Viking|Untitled - Viking", {"viking.mac", "Untitled - Viking", "Viking"}},
      {"a.mac | Name | Title", {"a.mac ", " Title", " Name "}},  // spaces stay in the fields
      {"a.mac|Name|Title|with|bars", {"a.mac", "Title|with|bars", "Name"}},
      {"||", {"", "", ""}},
      {"|Name|", {"", "", "Name"}},
  };
  for (const auto& c : cases) {
    const auto row = parseCatalogueLine(c.line);
    ASSERT_TRUE(row.has_value()) << c.line;
    EXPECT_EQ(*row, c.row) << c.line;
  }
  // Fewer than two bars gives no row, whereas "||" gives a row of empty fields.
  EXPECT_FALSE(parseCatalogueLine("no bar").has_value());
  EXPECT_FALSE(parseCatalogueLine("one|bar").has_value());
  EXPECT_FALSE(parseCatalogueLine("\t").has_value());
}

class MapCatalogueTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  MapCatalogue catalogue;
  ChoiceControl mapPrograms;

  // Each call writes the same file name and loads into the same catalogue and control, so a test
  // can follow one load with another.
  bool load(const std::string& content) {
    dir.write("orvanta.mps", content);
    return catalogue.loadMapPrograms(dir.file("orvanta.mps"), mapPrograms);
  }
};

TEST_F(MapCatalogueTest, RowsFollowTheBuiltInRow) {
  // Three rows come from the file and one is built in, hence 4. Two programs may share a display
  // name; both are kept, told apart by their titles.
  ASSERT_TRUE(load("viking.mac|Viking|Untitled - Viking\r\n   \r\n\r\nmap.mac|Same|T1\r\nmap2.mac|Same|T2\r\n"));
  EXPECT_EQ(catalogue.mapProgramCount(), 4);
  EXPECT_EQ(catalogue.mapPrograms()[0], (MapProgram{"uiview32", "UI-View32", "UI-View32 Only"}));
  EXPECT_EQ(catalogue.mapPrograms()[1].windowTitle, "Untitled - Viking");
  EXPECT_EQ(catalogue.mapPrograms()[2].windowTitle, "T1");  // blank lines take no row
  const std::vector<std::string> entries = {"UI-View32 Only", "Viking", "Same", "Same"};
  EXPECT_EQ(mapPrograms.entries(), entries);
  EXPECT_EQ(mapPrograms.selectedIndex(), 0);
}

TEST_F(MapCatalogueTest, EmptyOrBlankFileGivesOnlyTheBuiltInRow) {
  // The second pass reuses the catalogue of the first, so a count still at 1 shows that a load
  // replaces the rows instead of adding to them.
  for (const char* content : {"", "\r\n   \r\n\n"}) {
    ASSERT_TRUE(load(content));
    EXPECT_EQ(catalogue.mapProgramCount(), 1);
    EXPECT_EQ(mapPrograms.entries(), std::vector<std::string>{"UI-View32 Only"});
    EXPECT_EQ(mapPrograms.selectedIndex(), 0);
  }
}

TEST_F(MapCatalogueTest, TwoHundredRowsLoadAndOneMoreFails) {
  std::string content;
  // The limit of 200 counts the file's rows alone: with the built-in row there are 201, and "Map
  // 200" sits at index 200.
  for (int i = 1; i <= 200; ++i) content += "m" + std::to_string(i) + ".mac|Map " + std::to_string(i) + "|T\r\n";
  ASSERT_TRUE(load(content));
  EXPECT_EQ(catalogue.mapProgramCount(), 201);
  EXPECT_EQ(catalogue.mapPrograms()[200].displayName, "Map 200");
  EXPECT_FALSE(load(content + "one|too|many\r\n"));
}

TEST_F(MapCatalogueTest, MalformedLinesAndMissingFileFail) {
  EXPECT_FALSE(load("good.mac|Good|Title\r\n\t\r\n"));  // a tab-only line is not blank
  // One malformed line fails the whole load, even after a good row.
  EXPECT_FALSE(load("good.mac|Good|Title\r\nbad.mac|only one bar\r\n"));
  EXPECT_FALSE(load("no bars at all\r\n"));
  // A line of megabytes took half a gigabyte and seconds before failing.
  EXPECT_FALSE(load("good.mac|Good|" + std::string(70000, 'T') + "\r\n"));
  EXPECT_FALSE(catalogue.loadMapPrograms(dir.file("missing.mps"), mapPrograms));
}

}  // namespace
}  // namespace orvanta
