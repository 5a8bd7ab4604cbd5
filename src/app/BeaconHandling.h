#pragma once

// What the add-on does when the host reports beacons, deletions and map
// changes: reload the list, display tracked stations that moved (and, with
// "&Auto Display All", every station that beacons), redraw the tracks, and
// clear tracks of deleted stations when asked to.

#include "services/Controls.h"
#include "services/Services.h"
#include "host/HostAutomation.h"
#include "mapmacro/DisplayPipeline.h"
#include "settings/Settings.h"
#include "stations/StationList.h"
#include "tracking/TrackedStations.h"
#include "tracking/TrackingToolbar.h"

#include <functional>
#include <string>
#include <vector>

namespace orvanta {

class BeaconHandling {
 public:
  struct Parts {
    ListControl& list;
    StationList& stations;
    HostAutomation& host;
    const OptionMenus& menus;
    TrackedStations& tracked;
    TrackingToolbar& toolbar;
    DisplayPipeline& display;
    Timer& refreshTimer;
    EventLoop& events;
    std::function<void()> redrawTracks;  // mUivMap_MapRedrawn
    const Ending& ending;
  };

  explicit BeaconHandling(Parts parts) : p_(std::move(parts)) {}

  // Both gather their beacons for a pass at the next turn of the event loop.
  void mUIV_NotifyBeacon(const std::string& callsign, float latitude, float longitude);
  void mUIV_NotifyBeaconData(const HostStation& station);
  void mUIV_NotifyDelete(const std::string& callsign);
  void mUIV_NotifyDeleteAllStations();
  void mUivMap_MapHasChanged() { p_.redrawTracks(); }
  // Displays every line of a tracked callsign whose position has changed.
  // The lines are found again by callsign after each display, so a reload
  // during a macro's yield neither skips nor repeats one; a walk that runs
  // inside another leaves the refresh timer to the outer one. True when it
  // displayed a line.
  bool updateTrackedDisplay(const std::string& callsign);

 private:
  // The user's station again, or with none chosen the last line.
  void selectAfterBeacon();
  void schedulePass();
  void runPass();
  // With "&Auto Display All": each station shown through its beacon line, or
  // as a tracked station.
  void showBeaconData(const std::vector<HostStation>& stations);

  Parts p_;
  int walks_ = 0;
  std::vector<std::string> beacons_;
  std::vector<HostStation> beaconData_;
  bool passScheduled_ = false;
  bool passRunning_ = false;
};

}  // namespace orvanta
