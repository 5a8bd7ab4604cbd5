#include "tracking/TrackedStationFile.h"

#include "common/Text.h"

#include "common/DelimitedFields.h"
#include "common/TextFile.h"

namespace orvanta {

namespace {

constexpr const char* kFileName = "orvanta.sta";


}  // namespace

void saveTrakersToDisk(const TrackedStations& table, const std::string& applicationDir, Dialogs& dialogs) {
  std::vector<std::string> lines;
  for (std::int16_t i = 0; i < TrackedStations::kSlots; ++i) {
    const std::string callsign = table.getValidCallsign(i);
    if (!callsign.empty()) lines.push_back(writeDelimitedField(callsign));
  }
  if (const auto error = writeTextLinesAtomically(joinPath(applicationDir, kFileName), lines)) {
    dialogs.messageBox("The tracked stations could not be saved. " + error->message);
  }
}

void loadTrackedStations(TrackedStations& table, const std::string& applicationDir, Dialogs& dialogs) {
  const auto name = findFileIgnoringCase(applicationDir, kFileName);
  if (!name) return;
  const auto read = readTextLines(joinPath(applicationDir, *name));
  if (const auto* error = std::get_if<FileError>(&read)) {
    dialogs.messageBox("The tracked stations could not be loaded. " + error->message);
    return;
  }
  for (const auto& item : readDelimitedFields(std::get<std::vector<std::string>>(read))) {
    const std::string callsign = trimSpaces(item);
    if (!callsign.empty()) table.addStationToTracking(callsign);
  }
}

}  // namespace orvanta
