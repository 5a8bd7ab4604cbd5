/*
 * Checks how the program picks its working folder, fills it from a release, and words the message
 * shown when the station host is not running. The choice goes by where the catalogue orvanta.mps
 * lies, and the filling copies macros and merges catalogue rows, so those tests lay out temporary
 * folders and compare the files afterwards. In the release test the order counts: each call to
 * prepareProgramFolder works on what the call before it and the user's edits left behind.
 */
#include "app/ProgramFolder.h"
#include "mapmacro/MapCatalogue.h"

#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvanta {
namespace {

using testing::TempDir;

TEST(ProgramFolder, TheCatalogueBesideTheProgramKeepsTheProgramFolder) {
  TempDir app;
  TempDir shipped;
  const std::string user = shipped.file("user");
  EXPECT_EQ(chooseProgramFolder(app.path(), shipped.path(), user), app.path()) << "nothing shipped";
  shipped.write("orvanta.mps", "demo-map.mac|Demo|Demo\r\n");
  EXPECT_EQ(chooseProgramFolder(app.path(), shipped.path(), user), user) << "installed";
  // The shipped catalogue stays in place, so this shows that one beside the program outranks it.
  app.write("orvanta.mps", "demo-map.mac|Demo|Demo\r\n");
  EXPECT_EQ(chooseProgramFolder(app.path(), shipped.path(), user), app.path()) << "build tree";
}

// First start fills the folder; a later release brings what is new and
// changes nothing the user made their own.
TEST(ProgramFolder, ReleasesReachTheUserWithoutOverwritingTheirEdits) {
  TempDir shipped;
  TempDir home;
  const std::string user = home.file("orvanta");
  shipped.write("orvanta.mps", "demo-map.mac|Demo|Demo\r\nviking.mac|Viking|Viking\r\nold.mac|Old|Old\r\n");
  shipped.write("demo-map.mac", "demo 1\r\n");
  shipped.write("viking.mac", "viking 1\r\n");
  shipped.write("old.mac", "old 1\r\n");
  ASSERT_EQ(prepareProgramFolder(shipped.path(), user), std::nullopt);
  EXPECT_EQ(home.read("orvanta/orvanta.mps"), shipped.read("orvanta.mps"));
  EXPECT_EQ(home.read("orvanta/viking.mac"), "viking 1\r\n");

  // The user edits a macro, drops a row and adds one of their own.
  home.write("orvanta/viking.mac", "my viking\r\n");
  home.write("orvanta/orvanta.mps", "demo-map.mac|Demo|Demo\r\nviking.mac|Viking|Viking\r\nmine.mac|Mine|Mine\r\n");

  // Neither old.mac nor new.mac is in the user's catalogue now, so that file alone cannot tell a
  // dropped row from a new one. The first release already offered old.mac, and a merge that forgot
  // this would bring it back.
  shipped.write("orvanta.mps",
                "demo-map.mac|Demo|Demo\r\nviking.mac|Viking|Viking\r\nold.mac|Old|Old\r\nnew.mac|New|New\r\n");
  shipped.write("demo-map.mac", "demo 2\r\n");
  shipped.write("viking.mac", "viking 2\r\n");
  shipped.write("new.mac", "new 1\r\n");
  ASSERT_EQ(prepareProgramFolder(shipped.path(), user), std::nullopt);
  EXPECT_EQ(home.read("orvanta/demo-map.mac"), "demo 2\r\n") << "unedited: updated";
  EXPECT_EQ(home.read("orvanta/viking.mac"), "my viking\r\n") << "edited: kept";
  EXPECT_EQ(home.read("orvanta/new.mac"), "new 1\r\n") << "new: copied";
  EXPECT_EQ(home.read("orvanta/orvanta.mps"),
            "demo-map.mac|Demo|Demo\r\nviking.mac|Viking|Viking\r\nmine.mac|Mine|Mine\r\nnew.mac|New|New\r\n")
      << "the new row at the end, the dropped row still gone";

  // The same release again changes nothing.
  home.write("orvanta/demo-map.mac", "my demo\r\n");
  const std::string catalogue = home.read("orvanta/orvanta.mps");
  // The edit to demo-map.mac came after the update to demo 2 and the shipped file has not changed
  // since, so this run must leave it alone.
  ASSERT_EQ(prepareProgramFolder(shipped.path(), user), std::nullopt);
  EXPECT_EQ(home.read("orvanta/orvanta.mps"), catalogue);
  EXPECT_EQ(home.read("orvanta/demo-map.mac"), "my demo\r\n");
}

TEST(ProgramFolder, AFolderThatCannotBeMadeIsSaid) {
  TempDir shipped;
  shipped.write("orvanta.mps", "demo-map.mac|Demo|Demo\r\n");
  shipped.write("blocker", "a file, not a folder");
  // A path below a plain file cannot become a folder under any account, so this fails for root
  // too.
  const auto problem = prepareProgramFolder(shipped.path(), shipped.file("blocker") + "/orvanta");
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("Cannot create"), std::string::npos) << *problem;
}

TEST(ProgramFolder, NewRowsStopWhereTheCatalogueIsFull) {
  std::vector<std::string> user;
  for (int i = 0; i < 199; ++i) user.push_back("m" + std::to_string(i) + ".mac|M|M");
  // Both offered rows are new, which would make 199 + 2 = 201; the merge stops at 200, so a.mac
  // gets the last place and b.mac is left out.
  const auto merged = catalogueWithNewRows({}, {"a.mac|A|A", "b.mac|B|B"}, user);
  ASSERT_EQ(merged.size(), 200u);
  EXPECT_EQ(merged.back(), "a.mac|A|A");
}

// From a build tree the add-on told the user to run `orvanta-host &`, which
// is not on the PATH there.
TEST(ProgramFolder, NoHostIsSaidWithTheCommandThatStartsItFromHere) {
  const std::string problem = "The station host (orvanta-host) is not running, and nothing here starts it on demand.";
  EXPECT_EQ(hostNotRunningMessage(problem, "/src/orvanta/build/bin/orvanta-host", false),
            problem +
                "\n\nStart the station host, then Orvanta again:\n    /src/orvanta/build/bin/orvanta-host &\n"
                "or, from the source folder, scripts/run.sh to start both.");
  // With an empty path the bare command name is printed and the hint about scripts/run.sh goes
  // away; the true flag adds --local-link.
  EXPECT_EQ(hostNotRunningMessage(problem, "", true),
            problem + "\n\nStart the station host, then Orvanta again:\n    orvanta-host --local-link &");
  // A shell would split the path at its space, so it is quoted, with the & outside the quotes
  // where it still acts as an operator.
  EXPECT_NE(
      hostNotRunningMessage(problem, "/home/a b/bin/orvanta-host", false).find("\"/home/a b/bin/orvanta-host\" &"),
      std::string::npos);
}

}  // namespace
}  // namespace orvanta
