// The add-on's files may be edited by hand, or be anything at all: the
// settings file and the tracked-station file are read through the add-on's
// own readers, from a folder that holds the input as both. Neither may crash,
// and the table never holds more than its slots.
#include "settings/Settings.h"
#include "tracking/TrackedStationFile.h"
#include "tracking/TrackedStations.h"

#include "../tests/fakes/FakeHost.h"
#include "../tests/fakes/FakeServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// One folder for the whole run, on a memory file system where there is one.
const std::string& folder() {
  static const std::string path = [] {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "orvanta-files-fuzz-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  return path;
}

void write(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::ofstream(folder() + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvanta;
  write("orvanta.ini", data, size);
  write("orvanta.sta", data, size);

  testing::FakeDialogs dialogs;
  OptionMenus menus;
  ChoiceControl combo1, combo2, combo3;
  for (int i = 0; i < 3; ++i) combo1.addItem("map " + std::to_string(i));
  for (int i = 1; i <= 20; ++i) combo2.addItem(std::to_string(i));
  for (const char* colour : {"Yellow", "Red", "Green", "White", "Black"}) combo3.addItem(colour);
  bool isLoading = true;
  Settings settings(folder(), menus, StoredChoices{combo1, combo2, combo3}, dialogs, isLoading);
  settings.applySettings();

  testing::FakeHost host;
  testing::FakeEventLoop events;
  TextControl status;
  TrackingToolbar toolbar(host, status);
  TrackedStations table(host, toolbar, status, dialogs, events);
  loadTrackedStations(table, folder(), dialogs);
  if (host.tracked.size() > TrackedStations::kSlots) std::abort();
  // Refusals are said once each, never once an entry.
  if (dialogs.messages.size() > 4) std::abort();
  return 0;
}
