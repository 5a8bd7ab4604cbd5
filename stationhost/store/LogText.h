#pragma once

// Text from the air on its way to a log or a terminal: control bytes (C0, DEL
// and C1, among them ESC and the one-byte CSI) would let a packet move the
// cursor, recolour or retitle the user's terminal. They are written as \xNN,
// and a backslash as \\, so the entry stays readable and unambiguous.

#include <string>
#include <string_view>

namespace orvanta::host {

std::string logText(std::string_view raw);

}  // namespace orvanta::host
