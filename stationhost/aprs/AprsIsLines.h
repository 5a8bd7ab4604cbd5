#pragma once

// The packet lines of an APRS-IS server's stream, which arrives in pieces:
// CR LF or LF ends a line; empty lines and the server's own "#" lines are
// not packets; a line longer than any packet is dropped whole, up to its end.

#include <string>
#include <string_view>
#include <vector>

namespace orvanta::aprs {

class AprsIsLines {
 public:
  // Far more than any APRS packet (about 512 bytes).
  static constexpr std::size_t kMaxLine = 4096;

  // The packet lines completed by `bytes`.
  std::vector<std::string> feed(std::string_view bytes);
  // The connection starts again: what was pending is gone.
  void clear();

 private:
  std::string pending_;
  bool skipping_ = false;  // inside a line that was too long
};

}  // namespace orvanta::aprs
