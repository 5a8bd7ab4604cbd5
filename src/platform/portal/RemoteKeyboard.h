#pragma once

// A keyboard the desktop lends after asking the user: the RemoteDesktop
// portal. Keys go to whichever window holds the focus; no window can be
// listed or raised through it.

#include <cstdint>
#include <functional>
#include <string>

namespace orvanta {

class RemoteKeyboard {
 public:
  virtual ~RemoteKeyboard() = default;

  // Whether the desktop has the portal at all; asked without starting it.
  virtual bool offered() = 0;
  // A session the user allowed is open.
  virtual bool started() const = 0;

  enum class Consent : std::uint8_t { Given, Refused, Failed, Stopped };
  // Opens a session: the desktop shows its dialog, and this waits for the
  // answer, calling `keepGoing` (which lets the event loop run) meanwhile;
  // Stopped when it said no. failure() says what went wrong.
  virtual Consent start(const std::function<bool()>& keepGoing) = 0;
  // One key, by its XKB symbol, pressed or let go; false when the session is gone.
  virtual bool keysym(std::uint32_t sym, bool down) = 0;
  virtual std::string failure() const = 0;
};

}  // namespace orvanta
