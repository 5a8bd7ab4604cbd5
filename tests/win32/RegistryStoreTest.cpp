// The registry store, in the current user's registry (wine's, in the Linux build).

#include "platform/win32/RegistryUserSettingsStore.h"

#include "host/Registration.h"
#include "platform/win32/WideText.h"

#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace orvanta {
namespace {

// The random number in the name keeps runs apart, so a test finds no values left by an earlier
// one.
class RegistryStoreTest : public ::testing::Test {
 protected:
  // An application of the test's own, removed afterwards.
  const std::string application = "Orvanta Test " + std::to_string(std::random_device()());
  RegistryUserSettingsStore store;

  ~RegistryStoreTest() override {
    // Removes the application's key with all sections below it; the result is ignored, as a test
    // that saved nothing there has no key to delete.
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\VB and VBA Program Settings\\" + win32::widen(application)).c_str());
  }
};

TEST_F(RegistryStoreTest, ValuesComeBackAsSavedAndMissingOnesAsTheDefault) {
  EXPECT_EQ(store.getSetting(application, "Main", "Folder", "none"), "none");
  // Split after \xBC because a hex escape takes every hex digit that follows, and the b of "bung"
  // is one.
  const std::string folder =
      "C:\\Funk\xC3\xBC"
      "bung\\\xD0\xA0\xD0\xB0\xD0\xB4\xD0\xB8\xD0\xBE\\";
  store.saveSetting(application, "Main", "Folder", folder);
  EXPECT_EQ(store.getSetting(application, "Main", "Folder", "none"), folder);
  // An empty value still counts as stored: it must come back as "", not as the default.
  store.saveSetting(application, "Main", "Folder", "");
  EXPECT_EQ(store.getSetting(application, "Main", "Folder", "none"), "");
  EXPECT_EQ(store.getSetting(application, "Other", "Folder", "none"), "none");
  const std::string longValue(5000, 'x');
  store.saveSetting(application, "Main", "Long", longValue);
  EXPECT_EQ(store.getSetting(application, "Main", "Long", ""), longValue);
}

// The host's folder as the host itself stores it leads the registration there.
// The host's own value is put back afterwards.
TEST_F(RegistryStoreTest, RegistrationGoesIntoTheFolderTheHostStored) {
  testing::TempDir hostDir;
  // The default begins with a control character, which no folder path does, so it can only mean
  // that the value was missing.
  const std::string before = store.getSetting("Peak Systems", "UI-View32", "Program Folder", "\x01none");
  const std::wstring folder = win32::widen(hostDir.path()) + L"\\";
  // The size is in bytes and includes the terminating null: a folder of 5 characters takes (5 + 1)
  // * 2 = 12.
  ASSERT_EQ(RegSetKeyValueW(
                HKEY_CURRENT_USER, RegistryUserSettingsStore::sectionKey("Peak Systems", "UI-View32").c_str(),
                L"Program Folder", REG_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  // The result is checked only after the host's value is back in place.
  const std::string error = registerWithHost(store, "C:/Program Files/Orvanta");
  if (before == "\x01none") {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, RegistryUserSettingsStore::sectionKey("Peak Systems", "UI-View32").c_str(),
                       L"Program Folder");
  } else {
    store.saveSetting("Peak Systems", "UI-View32", "Program Folder", before);
  }
  EXPECT_EQ(error, "");
  // The forward slashes passed in must come out as backslashes, with the program's name appended.
  EXPECT_EQ(hostDir.read("ORVANTA.XTR"),
            "Orvanta\r\n\"C:\\Program Files\\Orvanta\\ORVANTA.EXE\"\r\nFalse\r\nFalse\r\n");
}

}  // namespace
}  // namespace orvanta
