#pragma once

// The tracked-station table: 101 fixed slots, each with up to 1001 waypoints,
// made once with the main window. Every tracking feature works through it.

#include "services/Controls.h"
#include "services/Services.h"
#include "host/HostAutomation.h"
#include "tracking/TrackingToolbar.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvanta {

struct Waypoint {
  double latitude = 0.0;          // decimal degrees, north positive
  double longitude = 0.0;         // decimal degrees, east positive
  float height = 0.0f;            // feet or metres as chosen when recorded; -99999 for none
  float heightMetres = kNoValue;  // the same in metres, for exports
  std::int64_t utcSeconds = 0;    // when it was recorded; 0 when not known
};

struct TrackedStation {
  static constexpr std::size_t kMaxWaypoints = 1001;

  std::string callsign;
  std::array<Waypoint, kMaxWaypoints> waypoints{};
  std::int16_t waypointCount = 0;
  std::int16_t inUse = 0;  // -1 tracked, 0 free
  bool isTracked() const { return inUse == -1; }
  std::string lastPosition;
};

inline constexpr const char* kAlreadyTrackingMessage = "Already tracking ";
inline constexpr const char* kTableFullMessage = "Unable to add any more stations, max 100";

class TrackedStations {
 public:
  static constexpr std::int16_t kSlots = 101;

  TrackedStations(HostAutomation& host, TrackingToolbar& toolbar, TextControl& statusLine, Dialogs& dialogs,
                  EventLoop& events);

  const TrackedStation& slot(std::int16_t index) const { return (*slots_)[static_cast<std::size_t>(index)]; }
  // Every change goes through here, so it counts as one.
  TrackedStation& slot(std::int16_t index) {
    ++revision_;
    return (*slots_)[static_cast<std::size_t>(index)];
  }
  // Moves on with every change of a slot (and now and then without one).
  std::uint64_t revision() const { return revision_; }

  // The slot tracking exactly this callsign (case matters), or -1.
  std::int16_t findTrackedStation(const std::string& callsign) const;
  // The slot's callsign when it is in use, else the empty text.
  std::string getValidCallsign(std::int16_t index) const;
  // Takes the lowest free slot; false (with the message) when all are in use.
  bool allocateTrackedStation(const std::string& stationTrack);
  void addStationToTracking(const std::string& stationTrack);

  // For loading many at once: the callsign stored, or why not, with no
  // message and without passing the table to the host (refreshTrackedStations
  // does that once afterwards).
  enum class Added { Stored, AlreadyTracked, TableFull };
  Added addQuietly(const std::string& stationTrack);
  void deleteStation(const std::string& stationFind);
  // Before the user's command throws a track away: true when it has no
  // points or the user agrees. The question yields to the event loop.
  bool confirmStopTracking(const std::string& callsign);
  // The points of a tracked station (0 when it is not tracked), and of all.
  int pointsOf(const std::string& callsign) const;
  int allPoints() const;
  bool confirmClearTrack(const std::string& callsign);
  bool confirmClearAllTracks();
  void clearStationTrack(const std::string& stationFind);
  void clearAllStationTracks();
  // Stores a waypoint for the station of `selectedLine` when it is tracked.
  void recordWaypoint(const std::string& selectedLine, float decimalLatitude, float decimalLongitude,
                      float waypointHeight, float heightMetres = kNoValue, std::int64_t utcSeconds = 0);
  // Passes the tracked callsigns to the host again and rebuilds the tracked-station choice.
  void refreshTrackedStations();
  // Passes the tracked callsigns to a host that lost them; the toolbar stays as it is.
  void tellHostWhatIsTracked();
  TextControl& statusLine() { return status_; }

  // For keeping the tracks: a waypoint was stored, or points were thrown
  // away (a track cleared, a station stopped).
  std::function<void(const TrackedStation&, const Waypoint&)> waypointRecorded;
  std::function<void()> pointsDropped;

 private:
  void addTrackedCallsignsToHost();
  // The lowest free slot, or -1.
  std::int16_t freeSlot() const;
  void occupy(std::int16_t index, const std::string& callsign);

  HostAutomation& host_;
  TrackingToolbar& toolbar_;
  TextControl& status_;
  Dialogs& dialogs_;
  EventLoop& events_;
  // Made once: 101 slots of 1001 waypoints, about 2.4 MB.
  std::unique_ptr<std::array<TrackedStation, kSlots>> slots_;
  // Each slot's callsign again, side by side: a look-up reads these instead
  // of one line from each of 101 tables of waypoints.
  std::array<std::string, kSlots> callsigns_;
  std::uint64_t revision_ = 0;
};

}  // namespace orvanta
