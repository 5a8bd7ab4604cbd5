#pragma once

// Names of the station host on the D-Bus session bus (docs/host-protocol.md).

namespace orvanta::hostbus {

inline constexpr const char* kService = "org.orvanta.Host";
inline constexpr const char* kPath = "/org/orvanta/Host";
inline constexpr const char* kInterface = "org.orvanta.Host1";

// Bounded wait for a reply: a host that hangs must not hang the add-on's
// window for more than a moment. After one call has waited this long, calls
// fail at once until the host answers a ping again.
inline constexpr int kCallTimeoutMs = 800;
// How often a host that stopped answering is asked whether it is back.
inline constexpr int kProbeIntervalMs = 1000;

}  // namespace orvanta::hostbus
