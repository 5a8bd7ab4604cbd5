#include "host/Registration.h"

#include "common/TextFile.h"

#include <filesystem>

namespace orvanta {

std::string registerWithHost(UserSettingsStore& store, const std::string& applicationDir) {
  const std::string folder = store.getSetting("Peak Systems", "UI-View32", "Program Folder", "");
  if (folder.empty()) return {};

  // No separator is added: a folder stored without one names a file beside it.
  const std::string path = folder + "ORVANTA.XTR";
  if (fileExists(path)) return {};

  const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
  const std::string executable = applicationDir + separator + "ORVANTA.EXE";
  if (const auto error = writeTextLinesAtomically(path, {"Orvanta", "\"" + executable + "\"", "False", "False"})) {
    return "The add-on could not register itself with the station host. " + error->message;
  }
  return {};
}

}  // namespace orvanta
