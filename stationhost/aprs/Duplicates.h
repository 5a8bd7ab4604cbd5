#pragma once

// The same packet heard on two feeds (the radio and APRS-IS, two TNCs)
// counts once: by its source, destination and information field, whatever
// path it took, within 30 s.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvanta::aprs {

class DuplicateFilter {
 public:
  static constexpr std::int64_t kWindowMs = 30000;

  // True for a monitor line not heard in the last 30 s (a line that is not
  // one, too: the decoder says why it is not).
  bool firstHeard(std::string_view monitorLine, std::int64_t nowMs);

 private:
  std::unordered_map<std::string, std::int64_t> lastHeard_;
  std::deque<std::pair<std::int64_t, std::string>> byTime_;
};

}  // namespace orvanta::aprs
