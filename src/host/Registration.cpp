#include "host/Registration.h"

#include "common/DataFiles.h"
#include "common/SystemText.h"
#include "common/TextFile.h"

namespace orvanta {

std::string registerWithHost(UserSettingsStore& store, const std::string& applicationDir) {
  const std::string folder = store.getSetting("Peak Systems", "UI-View32", "Program Folder", "");
  if (folder.empty()) return {};

  // No separator is added: a folder stored without one names a file beside it.
  const std::string path = folder + kRegistrationFile;
  if (fileExists(path)) return {};

  // In the platform's own spelling: Qt names folders with "/" on Windows too.
  const std::string folderText = utf8Path(fileSystemPath(applicationDir).make_preferred());
  const std::string executable = joinPath(folderText, "ORVANTA.EXE");
  const std::string command = inSystemCodePage("\"" + executable + "\"");
  if (const auto error = writeTextLinesAtomically(path, {"Orvanta", command, "False", "False"})) {
    return "The add-on could not register itself with the station host. " + error->message;
  }
  return {};
}

}  // namespace orvanta
