/*
 * Checks the small file ORVANTA.XTR that registers the program with its host. The host's folder
 * comes from the fake settings store, the file lands in a temporary folder, and registerWithHost
 * returns an empty string or the text of a problem. A test that wants a file stores the folder
 * first.
 */
#include "host/Registration.h"

#include "../fakes/FakeServices.h"
#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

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
#ifdef _WIN32
  // The folder as Qt names it; the file names it as Windows does.
  EXPECT_EQ(registerWithHost(store, "C:/Radio/Orvanta"), "");
  EXPECT_EQ(dir.read("ORVANTA.XTR"), "Orvanta\r\n\"C:\\Radio\\Orvanta\\ORVANTA.EXE\"\r\nFalse\r\nFalse\r\n");
#else
  EXPECT_EQ(registerWithHost(store, "/opt/orvanta"), "");
  EXPECT_EQ(dir.read("ORVANTA.XTR"), "Orvanta\r\n\"/opt/orvanta/ORVANTA.EXE\"\r\nFalse\r\nFalse\r\n");
#endif
}

#ifdef _WIN32
TEST_F(RegistrationTest, CommandIsInTheSystemCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the expected bytes are those of code page 1252";
  hostFolder(dir.path() + "\\");
  // The literal is split because a hex escape swallows any hex digits after it, and the b of bung
  // is one. The two UTF-8 bytes C3 BC become the single byte FC.
  registerWithHost(store,
                   "C:\\Funk\xC3\xBC"
                   "bung");  // UTF-8 ü
  EXPECT_EQ(dir.read("ORVANTA.XTR"),
            "Orvanta\r\n\"C:\\Funk\xFC"
            "bung\\ORVANTA.EXE\"\r\nFalse\r\nFalse\r\n");
}
#endif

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
  // Folder text and file name are simply joined, View + ORVANTA.XTR, which is why the other tests
  // end the folder with a separator.
  EXPECT_TRUE(dir.exists("ViewORVANTA.XTR"));
}

TEST_F(RegistrationTest, FailureIsReported) {
  hostFolder(dir.path() + "/missing/");
  EXPECT_NE(registerWithHost(store, "/opt/orvanta"), "");
}

}  // namespace
}  // namespace orvanta
