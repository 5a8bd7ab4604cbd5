#include "app/BeaconHandling.h"

#include "common/StageTrace.h"
#include "geo/PositionText.h"
#include "stations/StationLine.h"

#include <algorithm>
#include <utility>

namespace orvanta {

// Beacons are gathered and handled together at the next turn of the event
// loop: one reload of the list, which is the host's state now, serves every
// beacon that came meanwhile, and each tracked station that moved is still
// displayed at its latest position. Per beacon the order stays: reload, then
// the tracked display, then the tracks drawn.
void BeaconHandling::mUIV_NotifyBeacon(const std::string& callsign, float, float) {
  if (p_.menus.menuOptionsAutoDisplayAll.checked()) return;
  trace::mark("received", callsign);
  if (std::find(beacons_.begin(), beacons_.end(), callsign) == beacons_.end()) beacons_.push_back(callsign);
  schedulePass();
}

void BeaconHandling::mUIV_NotifyBeaconData(const HostStation& station) {
  if (!p_.menus.menuOptionsAutoDisplayAll.checked()) return;
  trace::mark("received", station.Callsign);
  // A station that beacons again before its turn is shown once, where it is now.
  const auto same = [&](const HostStation& s) { return s.Callsign == station.Callsign; };
  if (const auto it = std::find_if(beaconData_.begin(), beaconData_.end(), same); it != beaconData_.end()) {
    *it = station;
  } else {
    beaconData_.push_back(station);
  }
  schedulePass();
}

void BeaconHandling::schedulePass() {
  if (passScheduled_) return;
  passScheduled_ = true;
  p_.events.post([this] {
    passScheduled_ = false;
    runPass();
  });
}

void BeaconHandling::runPass() {
  // A pass that yields (in a macro) lets the next one be posted; that one
  // finds this pass running and leaves its beacons to it.
  if (passRunning_) return;
  passRunning_ = true;
  while ((!beacons_.empty() || !beaconData_.empty()) && !p_.ending.requested()) {
    if (!beacons_.empty()) {
      const std::vector<std::string> callsigns = std::exchange(beacons_, {});
      if (trace::enabled()) {
        for (const std::string& callsign : callsigns) trace::mark("gathered", callsign);
      }
      p_.stations.refreshStationList();
      if (trace::enabled()) {
        for (const std::string& callsign : callsigns) trace::mark("reloaded", callsign);
      }
      bool displayed = false;
      for (std::size_t i = 0; i < callsigns.size() && !p_.ending.requested(); ++i) {
        // Each display takes as long as the map program needs for its keys:
        // between them the window answers, and the user may act.
        if (displayed) p_.events.yield();
        displayed = updateTrackedDisplay(callsigns[i]);
      }
      p_.redrawTracks();
      selectAfterBeacon();
    }
    if (!beaconData_.empty()) showBeaconData(std::exchange(beaconData_, {}));
  }
  passRunning_ = false;
}

void BeaconHandling::selectAfterBeacon() {
  if (p_.stations.selectChosen() || p_.list.count() == 0) return;
  p_.list.select(static_cast<std::int16_t>(p_.list.count() - 1));
}

void BeaconHandling::showBeaconData(const std::vector<HostStation>& stations) {
  if (trace::enabled()) {
    for (const HostStation& station : stations) trace::mark("gathered", station.Callsign);
  }
  p_.stations.saveListIndex();
  p_.stations.refreshStationList();
  if (trace::enabled()) {
    for (const HostStation& station : stations) trace::mark("reloaded", station.Callsign);
  }
  for (const HostStation& station : stations) {
    if (&station != &stations.front()) p_.events.yield();
    if (p_.ending.requested()) break;
    if (p_.tracked.findTrackedStation(station.Callsign) == -1) {
      const std::string latitude = convertDecimaltoLatORLon(static_cast<double>(station.Latitude) / 60.0, true, true);
      const std::string longitude =
          convertDecimaltoLatORLon(static_cast<double>(station.Longitude) / 60.0, false, true);
      // The line shows in the list for its display, but is not selected: a
      // Display pressed during the macro's yields acts on the user's station.
      const std::string line = beaconLine(station.Callsign, latitude, longitude);
      p_.list.addItem(line);
      p_.display.displayLine(line, DisplayPipeline::Request::Unattended);
      p_.stations.refreshStationList();
    } else {
      updateTrackedDisplay(station.Callsign);
      p_.redrawTracks();
    }
  }
  p_.stations.restoreListIndex();
}

void BeaconHandling::mUIV_NotifyDelete(const std::string& callsign) {
  if (p_.menus.menuOptionsAutoClearTracks.checked()) p_.tracked.clearStationTrack(callsign);
}

void BeaconHandling::mUIV_NotifyDeleteAllStations() {
  if (p_.menus.menuOptionsAutoClearTracks.checked()) p_.tracked.clearAllStationTracks();
}

bool BeaconHandling::updateTrackedDisplay(const std::string& callsign) {
  p_.refreshTimer.setEnabled(false);
  p_.refreshTimer.setInterval(0);
  ++walks_;
  HostStation station;

  const std::int16_t slot = p_.tracked.findTrackedStation(callsign);
  LineFinder& finder = p_.stations.finder();
  const int occurrences = slot == -1 ? 0 : finder.count(callsign);
  bool displayed = false;
  for (int n = 0; n < occurrences && !p_.ending.requested(); ++n) {
    const std::int16_t i = finder.find(LineRef{callsign, n});
    // Stopped tracking, or the line gone, during a yield.
    if (i < 0 || p_.tracked.findTrackedStation(callsign) != slot) continue;
    const std::string line = p_.list.line(i);
    const std::string key = positionKey(line);
    if (key == p_.tracked.slot(slot).lastPosition) continue;

    station.Callsign = callsign;
    trace::mark("turn", callsign);
    const bool found = p_.host.FindStation(station);
    trace::mark("looked-up", callsign);
    p_.toolbar.showBeaconInfo(callsign, station, found);
    p_.tracked.slot(slot).lastPosition = key;
    p_.display.displayLine(line, DisplayPipeline::Request::Unattended, DisplayPipeline::Lookup{found, station});
    trace::mark("typed", callsign);
    displayed = true;
  }

  if (--walks_ > 0) return displayed;
  p_.refreshTimer.setInterval(kRefreshIntervalMs);
  p_.refreshTimer.setEnabled(true);
  return displayed;
}

}  // namespace orvanta
