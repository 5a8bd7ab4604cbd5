/*
 * Copies text byte by byte, writing control bytes and backslashes as escapes.
 */
#include "store/LogText.h"

#include <cstdio>

namespace orvanta::host {

std::string logText(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (const char c : raw) {
    // Unsigned, so that 0x9B compares as 155 and not as a negative number.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || (byte >= 0x7f && byte <= 0x9f)) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace orvanta::host
