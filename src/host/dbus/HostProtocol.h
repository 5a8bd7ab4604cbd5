#pragma once

// Names of the station host on the D-Bus session bus (docs/host-protocol.md).

namespace orvanta::hostbus {

inline constexpr const char* kService = "org.orvanta.Host";
inline constexpr const char* kPath = "/org/orvanta/Host";
inline constexpr const char* kInterface = "org.orvanta.Host1";

// Bounded wait for a reply: a host that hangs must not hang the add-on.
inline constexpr int kCallTimeoutMs = 3000;

}  // namespace orvanta::hostbus
