#pragma once

// The map program's window on a Linux desktop, reached by whichever route
// can reach it: XTest for X11 windows (an X11 session, or a program under
// XWayland), the wlroots protocols for programs that run natively on a
// Wayland desktop. The route is chosen for each activation, X11 first,
// unless the user fixed one.

#include "mapmacro/KeyTyping.h"
#include "platform/wayland/WaylandKeyDriver.h"
#include "platform/x11/X11KeyDriver.h"

#include <string>

namespace orvanta {

enum class KeyRoute { Automatic, X11, Wayland };

// "automatic", "x11" or "wayland", as the settings file spells it; Automatic for anything else.
KeyRoute keyRouteNamed(const std::string& name);

class RoutedMapWindowDriver : public MapWindowDriver {
 public:
  explicit RoutedMapWindowDriver(KeyRoute route = KeyRoute::Automatic);

  bool activateWindow(const std::string& title) override;
  std::optional<std::string> sendKeys(const std::vector<KeyAction>& keys,
                                      const std::function<bool()>& keepGoing = {}) override;
  void returnFocus() override;
  bool userInputRecently() override;
  std::string routeText() const override;
  std::optional<std::string> unreachable(const std::string& title) override;

  // For the event loop: a descriptor to watch (-1: none), and what to do when it is readable.
  int eventDescriptor() const { return wayland_.eventDescriptor(); }
  void readEvents() { wayland_.readEvents(); }

  // The routes this desktop offers, for Help, About.
  std::string routesOffered() const;

 private:
  KeyRoute route_;
  X11KeyDriver x11_;
  KeyTyping x11Typing_{x11_};
  WaylandKeyDriver wayland_;
  KeyTyping waylandTyping_{wayland_};
  KeyTyping* current_ = nullptr;
};

}  // namespace orvanta
