#include "host/Registration.h"

#include "../fakes/FakeServices.h"
#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

class RegistrationTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  testing::FakeUserSettingsStore store;
  void hostFolder(const std::string& folder) { store.values[{"Peak Systems", "UI-View32", "Program Folder"}] = folder; }
};

TEST_F(RegistrationTest, WritesFourLinesIntoTheHostFolder) {
  hostFolder(dir.path() + "/");
  EXPECT_EQ(registerWithHost(store, "/opt/orvanta"), "");
  EXPECT_EQ(dir.read("ORVANTA.XTR"), "Orvanta\r\n\"/opt/orvanta/ORVANTA.EXE\"\r\nFalse\r\nFalse\r\n");
}

TEST_F(RegistrationTest, NoFolderStoredWritesNothing) {
  EXPECT_EQ(registerWithHost(store, dir.path()), "");
  EXPECT_FALSE(dir.exists("ORVANTA.XTR"));
}

TEST_F(RegistrationTest, ExistingFileIsLeftUntouched) {
  hostFolder(dir.path() + "/");
  dir.write("ORVANTA.XTR", "something else");
  registerWithHost(store, "/opt/orvanta");
  EXPECT_EQ(dir.read("ORVANTA.XTR"), "something else");
}

TEST_F(RegistrationTest, NoSeparatorIsAdded) {
  hostFolder(dir.path() + "/View");  // names a file beside the folder View
  registerWithHost(store, "/opt/orvanta");
  EXPECT_TRUE(dir.exists("ViewORVANTA.XTR"));
}

TEST_F(RegistrationTest, FailureIsReported) {
  hostFolder(dir.path() + "/missing/");
  EXPECT_NE(registerWithHost(store, "/opt/orvanta"), "");
}

}  // namespace
}  // namespace orvanta
