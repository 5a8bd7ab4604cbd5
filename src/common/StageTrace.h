#pragma once

// Where a beacon's time goes on its way from the radio to the map program:
// each program on the way marks the stages it passes, in one file that the
// load run reads afterwards. Off (one test of a flag) unless ORVANTA_TRACE
// names that file.

#include <cstdint>
#include <string_view>

namespace orvanta::trace {

bool enabled();
// Appends "<steady-clock nanoseconds> <stage> <key>"; `key` is a callsign.
void mark(std::string_view stage, std::string_view key);

}  // namespace orvanta::trace
