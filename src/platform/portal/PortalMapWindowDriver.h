#pragma once

// Keys for a map program on a desktop that lets no program list or raise
// another's windows (GNOME): the desktop's RemoteDesktop portal types into
// whatever holds the focus, after the user allowed it once for the session.
// Since nothing here can see which window that is, keys go only when the
// user asked for them just now and brought the map program to the front
// themselves, and they stop as soon as the focus comes back to Orvanta.
// Where the focus is, is learnt for sure from where a key lands: a key that
// types nothing (Shift) reaches Orvanta itself, or not. The program's own
// idea of being active can lag (a Qt window covered by another hears of it
// only once it may draw again).

#include "platform/portal/RemoteKeyboard.h"
#include "services/Services.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvanta {

namespace wayland {
class VirtualKeymap;
}

inline constexpr const char* kPortalRoute = "Wayland (RemoteDesktop portal)";

struct PortalDesk {
  RemoteKeyboard& keyboard;
  // Whether a window of this program holds the keyboard focus, as far as it
  // knows: a hint to look again sooner.
  std::function<bool()> ownWindowActive;
  // Keys that reach this program until `until` are held back, not handled,
  // and counted.
  std::function<void(std::chrono::steady_clock::time_point until)> holdOwnKeys;
  // How many keys were held back since the last call.
  std::function<int()> ownKeysTaken;
  // Waits about this long with the event loop running.
  std::function<void(std::chrono::milliseconds)> pause;
  // The keymap the desktop types with (XKB text); the system's default when empty.
  std::function<std::string()> readKeymap;
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

struct PortalLimits {
  // How long the user has to bring the map program to the front.
  std::chrono::milliseconds bringToFront{20000};
  // A window that just took the focus, and a new session's first keys, need a moment.
  std::chrono::milliseconds focusSettle{150};
  std::chrono::milliseconds sessionSettle{30};
  // How long a key takes to land, through the portal and the desktop.
  std::chrono::milliseconds keyLands{150};
  // How often the focus is tried while the program believes it has it.
  std::chrono::milliseconds probeEvery{1000};
  // What a program is given to handle a line before the next one goes: its
  // keys may open a window of its own that takes the rest.
  std::chrono::milliseconds lineSettle{100};
  std::chrono::milliseconds poll{50};
  std::size_t keysPerRun = 32;
};

class PortalMapWindowDriver : public MapWindowDriver {
 public:
  explicit PortalMapWindowDriver(PortalDesk desk, PortalLimits limits = {});
  ~PortalMapWindowDriver() override;
  PortalMapWindowDriver(const PortalMapWindowDriver&) = delete;
  PortalMapWindowDriver& operator=(const PortalMapWindowDriver&) = delete;

  bool offered() { return desk_.keyboard.offered(); }

  bool activateWindow(const std::string& title, const UserRequest* user = nullptr) override;
  std::optional<std::string> sendKeys(const std::vector<KeyAction>& keys,
                                      const std::function<bool()>& keepGoing = {}) override;
  std::string failure() const override { return failure_; }
  std::string routeText() const override { return kPortalRoute; }

 private:
  bool key(std::uint32_t sym, bool down);
  void releaseAll();
  // Whether the focus is elsewhere than here: a Shift, pressed and let go,
  // did not land here.
  bool focusElsewhere();

  PortalDesk desk_;
  PortalLimits limits_;
  std::unique_ptr<wayland::VirtualKeymap> keymap_;
  std::string failure_;
  // An activation succeeded and the focus has not come back to Orvanta since.
  bool mayType_ = false;
  bool settlePending_ = false;
  std::vector<std::uint32_t> pressed_;
};

}  // namespace orvanta
