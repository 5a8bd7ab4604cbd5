#pragma once

// The station host's link, written once (docs/host-protocol.md): the
// interface's methods and signals with their arguments, the values and
// limits both sides keep, and where the two transports meet. The session
// bus and the local socket only carry what this says; the add-on's clients
// and the host's service read it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvanta::hostlink {

// The session bus.
inline constexpr const char* kBusService = "org.orvanta.Host";
inline constexpr const char* kBusPath = "/org/orvanta/Host";
inline constexpr const char* kBusInterface = "org.orvanta.Host1";

// Bounded wait for a reply: a host that hangs must not hang the add-on's
// window for more than a moment. After one call has waited this long, calls
// fail at once until the host answers a ping again.
inline constexpr int kCallTimeoutMs = 800;
// How often a host that stopped answering is asked whether it is back.
inline constexpr int kProbeIntervalMs = 1000;

// "No speed", "no altitude".
inline constexpr float kNoValue = -99999.0f;
// A list holds at most as many lines as 16-bit counts can.
inline constexpr std::size_t kMaxLines = 32767;
// The largest message either side takes: a list or a drawing pass, inline
// or in a sealed file.
inline constexpr std::uint32_t kMaxMessageBytes = 256u * 1024u * 1024u;

// Argument types, a letter each, in the order the member takes or gives them:
//   s text, d double, b bool, n 16-bit integer, i 32-bit integer, y bytes,
//   S list of texts, I list of 32-bit integers, h a sealed file (bus only).
struct Member {
  std::string_view name;
  bool signal = false;
  std::string_view in;   // a method's arguments; a signal's
  std::string_view out;  // a method's reply
  bool busOnly = false;  // a sealed file: the local link carries the bytes inline instead
};

inline constexpr Member kMembers[] = {
    {"StationLines", false, "", "S", false},
    {"ObjectLines", false, "", "S", false},
    {"StationLinesFile", false, "", "h", true},
    {"ObjectLinesFile", false, "", "h", true},
    // Found, latitude and longitude in minutes, speed in knots, course, altitude in metres.
    {"FindStation", false, "s", "bdddnd", false},
    {"ClearTrackedCallsigns", false, "", "", false},
    {"AddTrackedCallsign", false, "s", "n", false},
    {"ClearDrawings", false, "", "", false},
    {"SetReady", false, "b", "", false},
    {"Draw", false, "y", "", false},
    {"DrawFile", false, "h", "", true},
    // For tests and tools: what was drawn, whether the add-on is ready, how
    // often a callsign was looked up; and the host's end.
    {"DrawingCounts", false, "", "iin", false},
    {"LastDrawingPass", false, "", "iii", false},
    {"DrawnLineColours", false, "", "II", false},
    {"IsReady", false, "", "b", false},
    {"Lookups", false, "s", "i", false},
    {"Quit", false, "", "", false},
    {"NotifyBeacon", true, "sdd", "", false},
    {"NotifyBeaconData", true, "sdddnd", "", false},
    {"NotifyDelete", true, "s", "", false},
    {"NotifyDeleteAllStations", true, "", "", false},
    {"UIView32IsClosing", true, "", "", false},
    {"MapHasChanged", true, "", "", false},
    {"MapRedrawn", true, "", "", false},
};

// The member of that name; nothing for a name the interface lacks.
constexpr const Member* member(std::string_view name) {
  for (const Member& m : kMembers) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// The local link's own: a ping while the host answers late (the bus has its
// own, org.freedesktop.DBus.Peer).
inline constexpr Member kPing = {"Ping", false, "", "", false};

}  // namespace orvanta::hostlink
