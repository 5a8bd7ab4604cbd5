#pragma once

// The live position feed's station: the one chosen in the tracking toolbar,
// or the one displayed last, as the user prefers. Its fix goes to the feed
// when it is chosen or displayed and whenever the host hears it again.

#include "host/HostAutomation.h"
#include "services/Services.h"

#include <string>

namespace orvanta {

class PositionFollower {
 public:
  enum class Follow { ToolbarStation, LastDisplayed };

  explicit PositionFollower(PositionFeed* feed) : feed_(feed) {}

  void setFollow(Follow follow) { follow_ = follow; }
  Follow follow() const { return follow_; }
  const std::string& followed() const { return follow_ == Follow::ToolbarStation ? toolbar_ : displayed_; }

  // `where` is the station as the host knows it; nothing is sent without it.
  void toolbarChose(const std::string& callsign, const HostStation* where, std::int64_t now);
  void displayed(const HostStation& where, std::int64_t now);
  void heard(const HostStation& station, std::int64_t now);

 private:
  void publish(const HostStation& station, std::int64_t now);

  PositionFeed* feed_;
  Follow follow_ = Follow::ToolbarStation;
  std::string toolbar_;
  std::string displayed_;
};

// The feed's state for the user: "Feed: QG4VAN-9, 1 client", or why it
// sends nothing yet.
std::string feedStateText(int port, const std::string& followed, int clients);

// The fix of a station as the host reports it (minutes, knots, metres;
// kNoValue and course 0 for what is not known).
Fix fixOf(const HostStation& station, std::int64_t utcSeconds);

}  // namespace orvanta
