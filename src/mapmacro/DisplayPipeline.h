#pragma once

// Display: the station of the selected list line shown in the mapping
// program. The line's position becomes every placeholder value, the host
// adds height, speed and course, the trace goes to the debug window, a
// tracked station gets a waypoint, and the macro plays.

#include "services/Controls.h"
#include "services/Services.h"
#include "host/HostAutomation.h"
#include "mapmacro/MacroRunner.h"
#include "mapmacro/PlaceholderValues.h"
#include "stations/StationList.h"
#include "tracking/TrackedStations.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvanta {

inline constexpr const char* kTranslationError = "ERROR: During Co-ordinates translation";
// "3 stations will be shown on the map when you pause".
std::string heldBackText(std::size_t count);
inline constexpr const char* kHostSilentError =
    "Not displayed: the station host does not answer. Is orvanta-host running?";

class DisplayPipeline {
 public:
  struct Parts {
    ListControl& list;
    StationList& stations;
    HostAutomation& host;
    TextControl& statusLine;
    TrackedStations& tracked;
    MacroRunner& runner;
    Clock& clock;
    RegionalFormats& regional;
    std::function<bool()> asFeet;  // heights in feet rather than metres
    const Ending& ending;
    // Told of each station displayed, as the host knows it.
    std::function<void(const HostStation&)> displayed = {};
    // The user is at work elsewhere (typing, clicking, a dialog of ours
    // open): a display nobody asked for just now keeps its keys back.
    std::function<bool()> userBusy = {};
    // Told when a display's keys were held back, so that playHeldBack is called later.
    std::function<void()> heldBack = {};
  };

  // Who asked for a display: the user (a button, a menu), or the add-on by
  // itself (a tracked station that moved, Auto Display All).
  enum class Request : std::uint8_t { User, Unattended };
  // What the host said of the line's station just before: a display that
  // has it does not ask again.
  struct Lookup {
    bool found = false;
    HostStation station;
  };

  explicit DisplayPipeline(Parts parts) : p_(std::move(parts)) {}

  // Displays the selected line. Asked for while a macro plays (from one of its
  // yield lines), the request waits with its line and runs when the macro has
  // ended, so the running macro keeps its values and no waypoint is lost.
  void displaySelectedStation();
  // Displays `line` as if it were selected, leaving the user's selection
  // alone. Unattended, while the user is busy, everything but the keys is
  // done now (the waypoint, the live feeds) and the keys wait for a pause:
  // then each waiting station is shown once, where it was last.
  void displayLine(const std::string& line, Request request = Request::User,
                   const std::optional<Lookup>& lookup = std::nullopt);
  // Plays the displays held back, unless the user is still busy or a macro plays.
  void playHeldBack();
  bool hasHeldBack() const { return !held_.empty(); }
  // Every station of the list as it stood when the walk began, each found
  // again by its callsign, so that a reload during a macro's yield makes the
  // walk neither skip a station nor show one twice.
  void displayAllStations();
  // Escape: the macro playing stops before its next key, and the displays
  // waiting behind it or for the user's pause and the rest of a Display All
  // are dropped.
  void stop();

  const PlaceholderValues& values() const { return values_; }
  bool isRunning() const { return running_; }

 private:
  struct Waiting {
    std::string line;
    Request request;
    std::optional<Lookup> lookup;
    // When it was asked for: of two displays of one station, the later asked wins.
    std::uint64_t order = 0;
  };
  struct Held {
    PlaceholderValues values;
    std::uint64_t order;
  };
  void display(const Waiting& what);
  // One request from its line to its macro; false when it fails before the
  // macro in a way the translation failure names (a silent host says so itself).
  bool translateAndPlay(const Waiting& what);
  // Plays what waits behind the running macro; running_ is set.
  void playWaiting();
  bool userBusy() const { return p_.userBusy && p_.userBusy(); }
  // Keeps a display's keys for the person's pause, in the place of what
  // waits for its station if it was asked for later.
  void holdBack(const PlaceholderValues& values, std::uint64_t order);
  // A display of the station has reached the map: what waits for it from
  // before is out of date.
  bool dropHeldBefore(const std::string& callsign, std::uint64_t order);
  // Says on the status line how many displays wait, and clears that once none do.
  void sayHeldBack();
  bool splitPositionText(const std::string& text, std::string& degree, std::string& minutes, std::string& hundredths,
                         std::string& direction);
  void decimalTexts(float value, float& stored, std::string& sign, std::string& degree, std::string& fraction);

  Parts p_;
  PlaceholderValues values_;
  HostStation mUivStation_;
  bool running_ = false;
  bool stopAll_ = false;
  std::deque<Waiting> waiting_;
  // Unattended displays whose keys wait for the user to pause, one per callsign.
  std::vector<Held> held_;
  std::uint64_t asked_ = 0;
  // The status text last said of them.
  std::string heldSaid_;
};

}  // namespace orvanta
