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
}

void BeaconHandling::mUIV_NotifyBeaconData(const HostStation& cStn) {
  if (!p_.menus.menuOptionsAutoDisplayAll.checked()) return;
  p_.stations.saveListIndex();
  p_.stations.refreshStationList();
  if (p_.tracked.findTrackedStation(cStn.Callsign) == -1) {
    const std::string latitude = convertDecimaltoLatORLon(static_cast<double>(cStn.Latitude) / 60.0, true, true);
    const std::string longitude = convertDecimaltoLatORLon(static_cast<double>(cStn.Longitude) / 60.0, false, true);
    p_.list.addItem(beaconLine(cStn.Callsign, latitude, longitude));
    p_.list.select(static_cast<std::int16_t>(p_.list.count() - 1));
    p_.display.displaySelectedStation();
    p_.stations.restoreListIndex();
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
  HostStation station;
  p_.list.setVisible(false);

  const std::int16_t count = p_.list.count();
  for (std::int16_t i = 0; i < count; ++i) {
    // A display's yield lines may let a reload shorten the list under the walk.
    if (i >= p_.list.count()) break;
    p_.list.select(i);
    const std::string line = p_.list.line(i);
    const std::string c = lineCallsign(line);
    const std::int16_t slot = p_.tracked.findTrackedStation(c);
    if (slot == -1 || c != callsign) continue;
    const std::string key = positionKey(line);
    if (key == p_.tracked.slot(slot).lastPosition) continue;

    station.Callsign = c;
    const bool found = p_.host.FindStation(station);
    p_.toolbar.showBeaconInfo(c, station, found);
    p_.tracked.slot(slot).lastPosition = key;
    p_.display.displaySelectedStation();
  }

  p_.list.setVisible(true);
  p_.timer1.setInterval(kRefreshIntervalMs);
  p_.timer1.setEnabled(true);
}

}  // namespace orvanta
