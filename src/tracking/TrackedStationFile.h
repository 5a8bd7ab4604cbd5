#pragma once

// orvanta.sta: the tracked callsigns, one per line, kept across restarts.
// Waypoints are not stored; every track starts empty after a restart.

#include "app/Services.h"
#include "tracking/TrackedStations.h"

#include <string>

namespace orvanta {

// Writes the tracked callsigns in slot order, leaving out empty ones. A
// callsign holding a comma or a double quote is written in double quotes so
// that it reads back as itself. The previous file survives a failed write;
// the failure is shown in a message.
void saveTrakersToDisk(const TrackedStations& table, const std::string& applicationDir, Dialogs& dialogs);

// Tracks every callsign of the file (any letter case of its name), in file
// order, through addStationToTracking. No file: nothing happens. Items that
// are empty once trimmed (blank lines) are passed over.
void loadTrackedStations(TrackedStations& table, const std::string& applicationDir, Dialogs& dialogs);

}  // namespace orvanta
