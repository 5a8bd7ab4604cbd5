#pragma once

// The map program's window on a Linux desktop, reached by whichever route
// can reach it: XTest for X11 windows (an X11 session, or a program under
// XWayland), the wlroots or KDE protocols for programs that run natively on
// a Wayland desktop that offers them, else the desktop's RemoteDesktop
// portal (GNOME). The route is chosen for each activation, X11 first,
// unless the user fixed one.

#include "mapmacro/KeyTyping.h"
#include "platform/portal/PortalMapWindowDriver.h"
#include "platform/wayland/WaylandKeyDriver.h"
#include "platform/x11/X11KeyDriver.h"

#include <string>

namespace orvanta {

enum class KeyRoute { Automatic, X11, Wayland, Portal };

// "automatic", "x11", "wayland" or "portal", as the settings file spells it; Automatic for anything else.
KeyRoute keyRouteNamed(const std::string& name);

class RoutedMapWindowDriver : public MapWindowDriver {
 public:
  // `portal` may be null: no portal route.
  explicit RoutedMapWindowDriver(KeyRoute route = KeyRoute::Automatic, PortalMapWindowDriver* portal = nullptr);

  bool activateWindow(const std::string& title, const UserRequest* user = nullptr) override;
  std::optional<std::string> sendKeys(const std::vector<KeyAction>& keys,
                                      const std::function<bool()>& keepGoing = {}) override;
  void returnFocus() override;
  bool userInputRecently() override;
  bool disturbed() const override { return current_ && current_->disturbed(); }
  std::string failure() const override;
  std::string routeText() const override;
  std::optional<std::string> unreachable(const std::string& title) override;

  // For the event loop: a descriptor to watch (-1: none), and what to do when it is readable.
  int eventDescriptor() const { return wayland_.eventDescriptor(); }
  void readEvents() { wayland_.readEvents(); }

  // The routes this desktop offers, for Help, About.
  std::string routesOffered() const;

 private:
  // The portal takes what the desktop's own protocols cannot: it is the
  // route only where no other Wayland route is offered, or where it was set.
  bool portalServes();

  KeyRoute route_;
  PortalMapWindowDriver* portal_;
  X11KeyDriver x11_;
  KeyTyping x11Typing_{x11_};
  WaylandKeyDriver wayland_;
  KeyTyping waylandTyping_{wayland_};
  MapWindowDriver* current_ = nullptr;
};

}  // namespace orvanta
