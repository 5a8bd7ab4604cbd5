#pragma once

// The station host as the add-on sees it: three kinds of object, their
// operations with the host's argument order and types, and the host's events
// as callbacks that the add-on registers. Implementations: host/dbus (the
// orvanta-host program on the session bus) and in-process fakes in tests.
//
// A host that cannot be reached does not throw: reads give empty results
// (no lines, station not found) and the connection callback says so, so the
// add-on can tell the user in clear words and keep its data.

#include "hostlink/HostProtocol.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

using hostlink::kNoValue;

// A station as the host describes it. Positions are minutes of arc, negative
// south and west; speed in knots, course in whole degrees, altitude in metres.
struct HostStation {
  std::string Callsign;
  float Latitude = 0.0f;
  float Longitude = 0.0f;
  float Speed = kNoValue;
  std::int16_t Course = 0;
  float Altitude = kNoValue;

  bool operator==(const HostStation&) const = default;
};

// The host's map: the add-on draws its tracks on it.
class HostMap {
 public:
  virtual ~HostMap() = default;

  // Width (1 to 20, or 0 when none is chosen) of the lines drawn next.
  virtual void SetLineWidth(std::int16_t width) = 0;
  // A line from (lon1, lat1) to (lon2, lat2), minutes of arc; colour is
  // red + 256 green + 65536 blue. `reserved` is always 0.
  virtual void DrawLine(float lon1, float lat1, float lon2, float lat2, std::int32_t colour, std::int16_t reserved) = 0;
  // A text at (lon, lat), minutes of arc. The trailing arguments are passed
  // as the host expects them: 0, "", 0, true, false, false, false.
  virtual void DrawText(const std::string& text, float lon, float lat, std::int32_t colour, const std::string& font,
                        std::int16_t size, bool transparent, bool bold, bool italic, bool underline) = 0;

  struct Events {
    std::function<void()> MapHasChanged;
    std::function<void()> MapRedrawn;
  };
  virtual void setEvents(Events events) = 0;
};

class HostAutomation {
 public:
  virtual ~HostAutomation() = default;

  // List reads. StationLineCount takes a fresh copy of the host's list;
  // StationLine reads from that copy (0 to count - 1), so a reload sees one
  // consistent list even while the host keeps hearing stations.
  virtual std::int16_t StationLineCount() = 0;
  virtual std::string StationLine(std::int16_t index) = 0;
  // The host's object lines in order; nothing when the host gives no list.
  virtual std::optional<std::vector<std::string>> ObjectLines() = 0;

  // Looks up station.Callsign; on true the other fields hold the host's values.
  virtual bool FindStation(HostStation& station) = 0;
  // False while the host cannot be reached: a false FindStation then means
  // "no answer", not "unknown station".
  virtual bool reachable() const { return true; }
  // Why the host cannot be reached, in words for the user; empty when it can.
  virtual std::string connectionProblem() const { return {}; }
  virtual HostMap& MapInterface() = 0;
  virtual void ClearTrackedCallsigns() = 0;
  virtual std::int16_t AddTrackedCallsign(const std::string& callsign) = 0;
  virtual void ClearDrawings() = 0;
  virtual void SetReady(bool ready) = 0;

  struct Events {
    std::function<void(const std::string& callsign, float latitude, float longitude)> NotifyBeacon;
    std::function<void(const HostStation& station)> NotifyBeaconData;
    std::function<void(const std::string& callsign)> NotifyDelete;
    std::function<void()> NotifyDeleteAllStations;
    std::function<void()> UIView32IsClosing;
    // Not a host event of its own: the link to the host came up (true) or
    // went away (false).
    std::function<void(bool connected)> ConnectionChanged;
    // Nor this: the host, still there, stopped answering in time (true) or
    // answers again (false). A late host is not a gone one.
    std::function<void(bool late)> AnswersLate;
    // Calls made while the host answered late were dropped: what they said
    // must be said again. Follows AnswersLate(false).
    std::function<void()> MissedWhileLate;
  };
  virtual void setEvents(Events events) = 0;
};

}  // namespace orvanta
