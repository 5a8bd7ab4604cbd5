#pragma once

// orvanta.sta: the tracked callsigns, one per line, kept across restarts.
// Waypoints are not stored; every track starts empty after a restart.

#include "services/Services.h"
#include "tracking/TrackedStations.h"

#include <string>

namespace orvanta {

// Writes the tracked callsigns in slot order, leaving out empty ones. A
// callsign holding a comma or a double quote is written in double quotes so
// that it reads back as itself. The previous file survives a failed write;
// the failure is shown in a message.
void saveTrackersToDisk(const TrackedStations& table, const std::string& applicationDir, Dialogs& dialogs);

// Tracks every callsign of the file (any letter case of its name), in file
// order, then passes the table to the host once. No file: nothing happens.
// Items that are empty once trimmed (blank lines) are passed over. Repeated
// callsigns, and those beyond the table, are said in one message each, with
// how many were left out. A line longer than 65536 characters refuses the file.
void loadTrackedStations(TrackedStations& table, const std::string& applicationDir, Dialogs& dialogs);

}  // namespace orvanta
