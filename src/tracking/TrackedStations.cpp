/*
 * Holds the table of tracked stations and keeps the host's list and the toolbar's choice in step
 * with it. Stations enter through occupy and leave through deleteStation, which only marks the
 * slot free; recordWaypoint adds points to those in use. Changes to a slot move revision_ on, and
 * the two callbacks tell a listener when points are stored or thrown away. Operations look
 * stations up by callsign, so an index need not be kept between calls.
 */
#include "tracking/TrackedStations.h"

#include "common/Text.h"
#include "stations/StationLine.h"

namespace orvanta {

namespace {

// Must stay equal to the -1 that TrackedStation::isTracked() tests.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;

}  // namespace

TrackedStations::TrackedStations(HostAutomation& host, TrackingToolbar& toolbar, TextControl& statusLine,
                                 Dialogs& dialogs, EventLoop& events)
    : host_(host),
      toolbar_(toolbar),
      status_(statusLine),
      dialogs_(dialogs),
      events_(events),
      slots_(std::make_unique<std::array<TrackedStation, kSlots>>()) {}

std::int16_t TrackedStations::findTrackedStation(const std::string& callsign) const {
  for (std::int16_t i = 0; i < kSlots; ++i) {
    // A freed slot keeps its old callsign, so a matching name alone is not enough; inUse decides.
    // The name is compared first because callsigns_ is compact, and the large slot is touched only
    // on a match.
    if (callsigns_[static_cast<std::size_t>(i)] == callsign && slot(i).inUse == kTrue) return i;
  }
  return -1;
}

std::string TrackedStations::getValidCallsign(std::int16_t index) const {
  return slot(index).inUse == kTrue ? slot(index).callsign : std::string();
}

std::int16_t TrackedStations::freeSlot() const {
  for (std::int16_t i = 0; i < kSlots; ++i) {
    if (slot(i).inUse == kFalse) return i;
  }
  return -1;
}

bool TrackedStations::allocateTrackedStation(const std::string& stationTrack) {
  const std::int16_t free = freeSlot();
  if (free == -1) {
    dialogs_.messageBox(kTableFullMessage);
    return false;
  }
  occupy(free, stationTrack);
  return true;
}

TrackedStations::Added TrackedStations::addQuietly(const std::string& stationTrack) {
  if (findTrackedStation(stationTrack) != -1) return Added::AlreadyTracked;
  const std::int16_t free = freeSlot();
  if (free == -1) return Added::TableFull;
  // The lookup above comes before the search for a free slot, so a repeated callsign is reported
  // as such even when the table is full.
  occupy(free, stationTrack);
  return Added::Stored;
}

void TrackedStations::occupy(std::int16_t index, const std::string& callsign) {
  TrackedStation& s = slot(index);
  s.callsign = callsign;
  // The second copy must change together with the slot's own, or findTrackedStation would miss the
  // station or find it under its former name.
  callsigns_[static_cast<std::size_t>(index)] = callsign;
  s.inUse = kTrue;
  // The old points stay in the array and are overwritten as new ones come; only those below
  // waypointCount count.
  s.waypointCount = 0;
}

void TrackedStations::addStationToTracking(const std::string& stationTrack) {
  if (findTrackedStation(stationTrack) != -1) {
    dialogs_.messageBox(kAlreadyTrackingMessage + stationTrack);
    return;
  }
  if (allocateTrackedStation(stationTrack)) status_.setText(stationTrack + " Added to Tracking");
  refreshTrackedStations();
}

void TrackedStations::deleteStation(const std::string& stationFind) {
  status_.setText("Stopped Tracking " + stationFind);
  const std::int16_t index = findTrackedStation(stationFind);
  if (index == -1) return;
  // Freed before pointsDropped is called, so a listener that writes the table out no longer meets
  // this station. The waypoint count is left standing, which is why it can still be tested on the
  // next line.
  slot(index).inUse = kFalse;
  if (pointsDropped && slot(index).waypointCount > 0) pointsDropped();
  refreshTrackedStations();
}

int TrackedStations::pointsOf(const std::string& callsign) const {
  const std::int16_t index = findTrackedStation(callsign);
  return index == -1 ? 0 : slot(index).waypointCount;
}

int TrackedStations::allPoints() const {
  int points = 0;
  for (const auto& s : *slots_) {
    if (s.inUse == kTrue) points += s.waypointCount;
  }
  return points;
}

bool TrackedStations::confirmStopTracking(const std::string& callsign) {
  const int points = pointsOf(callsign);
  // With no points there is nothing to lose and the user is not asked. The same holds for the two
  // questions below.
  return points == 0 || dialogs_.askYesNo("Stop tracking " + callsign + "?\r\rIts track of " +
                                          countText(points, "point", "points") + " will be lost.");
}

bool TrackedStations::confirmClearTrack(const std::string& callsign) {
  const int points = pointsOf(callsign);
  return points == 0 || dialogs_.askYesNo("Clear the track of " + callsign + "?\r\rIts " +
                                          countText(points, "point", "points") + " will be lost.");
}

bool TrackedStations::confirmClearAllTracks() {
  const int points = allPoints();
  return points == 0 ||
         dialogs_.askYesNo("Clear every track?\r\r" + countText(points, "point", "points") + " will be lost.");
}

void TrackedStations::clearStationTrack(const std::string& stationFind) {
  const std::int16_t index = findTrackedStation(stationFind);
  if (index == -1) return;
  // Read before the count is set to 0; afterwards there would be no telling whether points were
  // lost.
  const bool hadPoints = slot(index).waypointCount > 0;
  slot(index).waypointCount = 0;
  status_.setText("Track cleared for " + stationFind);
  if (hadPoints && pointsDropped) pointsDropped();
}

void TrackedStations::clearAllStationTracks() {
  bool hadPoints = false;
  // The loop reaches the slots directly and not through slot(), so the change has to be counted by
  // hand.
  ++revision_;
  for (auto& s : *slots_) {
    if (s.inUse != kTrue) continue;
    hadPoints = hadPoints || s.waypointCount > 0;
    s.waypointCount = 0;
  }
  status_.setText("All Tracks Cleared");
  // Called once after the loop, however many tracks were cleared, and not at all when every track
  // was already empty.
  if (hadPoints && pointsDropped) pointsDropped();
}

void TrackedStations::recordWaypoint(const std::string& selectedLine, float decimalLatitude, float decimalLongitude,
                                     float waypointHeight, float heightMetres, std::int64_t utcSeconds) {
  const std::string callsign = lineCallsign(selectedLine);
  const std::int16_t index = findTrackedStation(callsign);
  if (index == -1) return;
  TrackedStation& s = slot(index);
  // Valid indexes run from 0 to kMaxWaypoints - 1, so a count equal to the limit means the array
  // is full. The new point is refused and the older ones stay.
  if (static_cast<std::size_t>(s.waypointCount) >= TrackedStation::kMaxWaypoints) {
    status_.setText("Station " + callsign + " Has Exceeded the Max 1000 Waypoints for tracking");
    return;
  }
  // `stored` refers to the element in the table, so the callback gets the point as it was kept,
  // with the position widened from float to double.
  const Waypoint& stored = s.waypoints[static_cast<std::size_t>(s.waypointCount)] =
      Waypoint{decimalLatitude, decimalLongitude, waypointHeight, heightMetres, utcSeconds};
  // Counted before the callback runs, so a listener that looks at the station finds the new point
  // included.
  ++s.waypointCount;
  if (waypointRecorded) waypointRecorded(s, stored);
}

void TrackedStations::refreshTrackedStations() {
  host_.ClearTrackedCallsigns();
  // Other events may be handled here. The slots are read only after this, so a station added or
  // stopped meanwhile is shown correctly in the choice.
  events_.yield();
  ChoiceControl& choice = toolbar_.trackedChoice;
  choice.clear();
  toolbar_.reset();
  for (std::int16_t i = 0; i < kSlots; ++i) {
    if (slot(i).inUse == kTrue) choice.addItem(slot(i).callsign);
  }
  addTrackedCallsignsToHost();
}

void TrackedStations::tellHostWhatIsTracked() {
  // Cleared first, so that callsigns the host may still hold are not added a second time. Unlike
  // refreshTrackedStations, this does not yield.
  host_.ClearTrackedCallsigns();
  addTrackedCallsignsToHost();
}

void TrackedStations::addTrackedCallsignsToHost() {
  for (std::int16_t i = 0; i < kSlots; ++i) {
    if (slot(i).inUse == kTrue) host_.AddTrackedCallsign(slot(i).callsign);
  }
}

}  // namespace orvanta
