/*
 * Keeps the tracked callsigns in a small text file in the application directory. Saving writes one
 * delimited field per occupied slot; loading reads the fields back and adds each to the table
 * without messages, then refreshes the host and toolbar once and reports what was refused. Loading
 * adds to what the table already holds and does not empty it first.
 */
#include "tracking/TrackedStationFile.h"

#include "common/DataFiles.h"
#include "common/Text.h"

#include "common/DelimitedFields.h"
#include "common/TextFile.h"

namespace orvanta {

namespace {

constexpr const char* kFileName = kTrackedStationsFile;

}  // namespace

void saveTrackersToDisk(const TrackedStations& table, const std::string& applicationDir, Dialogs& dialogs) {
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
  // The name as found on disk is used for reading, since on a case-sensitive file system kFileName
  // itself might not open it.
  const auto name = findFileIgnoringCase(applicationDir, kFileName);
  if (!name) return;
  const auto read = readTextLines(joinPath(applicationDir, *name), kMaxHandEditedLine);
  if (const auto* error = std::get_if<FileError>(&read)) {
    dialogs.messageBox("The tracked stations could not be loaded. " + error->message);
    return;
  }
  // A hand-edited file may repeat a callsign or hold far more than the table:
  // each kind of refusal is said once, with how many entries it left out.
  std::vector<std::string> repeated;
  std::size_t beyondTable = 0;
  // Stays empty when nothing was added, which then skips both the refresh and the status text.
  std::string lastStored;
  for (const auto& item : readDelimitedFields(std::get<std::vector<std::string>>(read))) {
    const std::string callsign = trimSpaces(item);
    if (callsign.empty()) continue;
    // addQuietly leaves the host and toolbar alone, so a long file does not rebuild them for each
    // entry.
    switch (table.addQuietly(callsign)) {
      case TrackedStations::Added::Stored: lastStored = callsign; break;
      case TrackedStations::Added::AlreadyTracked: repeated.push_back(callsign); break;
      case TrackedStations::Added::TableFull: ++beyondTable; break;
    }
  }
  if (!lastStored.empty()) {
    table.refreshTrackedStations();
    table.statusLine().setText(lastStored + " Added to Tracking");
  }
  // Counts the entries beyond the one the message already stands for. Three repeats name the first
  // and add "2 more repeated entries were left out."; a single one adds nothing.
  const auto more = [](std::size_t count, const char* what) {
    return count == 0 ? std::string() : "\r" + std::to_string(count) + " more " + what + " left out.";
  };
  if (!repeated.empty()) {
    // The singular is chosen at a total of 2, because one entry is then left after the first.
    dialogs.messageBox(
        kAlreadyTrackingMessage + repeated.front() +
        more(repeated.size() - 1, repeated.size() == 2 ? "repeated entry was" : "repeated entries were"));
  }
  if (beyondTable > 0) {
    dialogs.messageBox(kTableFullMessage + more(beyondTable - 1, beyondTable == 2 ? "entry was" : "entries were"));
  }
}

}  // namespace orvanta
