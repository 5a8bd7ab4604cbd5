/*
 * Answers beacon and delete notifications by updating the station list, the display and the
 * tracks. The auto-display-all check mark decides which of the two beacon handlers acts, so they
 * do not both display a beacon. Tracked stations go through updateTrackedDisplay, which can be
 * entered again while a display yields; its walk counter allows for that.
 */
#include "stations/BeaconHandling.h"

#include "geo/PositionText.h"
#include "stations/StationLine.h"

namespace orvanta {

namespace {

constexpr int kRefreshIntervalMs = 60000;

}  // namespace

void BeaconHandling::mUIV_NotifyBeacon(const std::string& strCallsign, float, float) {
  if (p_.menus.menuOptionsAutoDisplayAll.checked()) return;
  p_.stations.refreshStationList();
  updateTrackedDisplay(strCallsign);
  p_.redrawTracks();
  selectAfterBeacon();
}

void BeaconHandling::selectAfterBeacon() {
  // The user's chosen station keeps the selection; without one in the list, the last line is
  // taken.
  if (p_.stations.selectChosen() || p_.list.count() == 0) return;
  p_.list.select(static_cast<std::int16_t>(p_.list.count() - 1));
}

void BeaconHandling::mUIV_NotifyBeaconData(const HostStation& cStn) {
  if (!p_.menus.menuOptionsAutoDisplayAll.checked()) return;
  p_.stations.saveListIndex();
  p_.stations.refreshStationList();
  if (p_.tracked.findTrackedStation(cStn.Callsign) == -1) {
    // The host's coordinates are in minutes of arc: 3090 / 60 gives 51.5 degrees.
    const std::string latitude = convertDecimaltoLatORLon(static_cast<double>(cStn.Latitude) / 60.0, true, true);
    const std::string longitude = convertDecimaltoLatORLon(static_cast<double>(cStn.Longitude) / 60.0, false, true);
    // The line shows in the list for its display, but is not selected: a
    // Display pressed during the macro's yields acts on the user's station.
    const std::string line = beaconLine(cStn.Callsign, latitude, longitude);
    p_.list.addItem(line);
    p_.display.displayLine(line);
    // Rebuilding the list from the host drops the line added above for the display.
    p_.stations.refreshStationList();
  } else {
    updateTrackedDisplay(cStn.Callsign);
    p_.redrawTracks();
  }
  p_.stations.restoreListIndex();
}

void BeaconHandling::mUIV_NotifyDelete(const std::string& callsign) {
  if (p_.menus.menuOptionsAutoClearTracks.checked()) p_.tracked.clearStationTrack(callsign);
}

void BeaconHandling::mUIV_NotifyDeleteAllStations() {
  if (p_.menus.menuOptionsAutoClearTracks.checked()) p_.tracked.clearAllStationTracks();
}

void BeaconHandling::updateTrackedDisplay(const std::string& callsign) {
  p_.timer1.setEnabled(false);
  p_.timer1.setInterval(0);
  ++walks_;
  HostStation station;

  const std::int16_t slot = p_.tracked.findTrackedStation(callsign);
  LineFinder finder(p_.list);
  int occurrences = 0;
  if (slot != -1) {
    for (const auto& line : p_.list.lines()) occurrences += lineCallsign(line) == callsign ? 1 : 0;
  }
  // Each round looks its line up by callsign and occurrence, because a yield may have changed the
  // list and shifted the indexes.
  for (int n = 0; n < occurrences && !p_.ending.requested(); ++n) {
    const std::int16_t i = finder.find(LineRef{callsign, n});
    // Stopped tracking, or the line gone, during a yield.
    if (i < 0 || p_.tracked.findTrackedStation(callsign) != slot) continue;
    const std::string line = p_.list.line(i);
    const std::string key = positionKey(line);
    if (key == p_.tracked.slot(slot).lastPosition) continue;

    station.Callsign = callsign;
    const bool found = p_.host.FindStation(station);
    p_.toolbar.showBeaconInfo(callsign, station, found);
    // Recorded before the display, so a walk that starts during its yields finds this position
    // already handled.
    p_.tracked.slot(slot).lastPosition = key;
    p_.display.displayLine(line);
  }

  // An inner walk leaves the timer stopped; the outermost one brings the count back to 0 and
  // starts it again.
  if (--walks_ > 0) return;
  p_.timer1.setInterval(kRefreshIntervalMs);
  p_.timer1.setEnabled(true);
}

}  // namespace orvanta
