/*
 * Chooses a key route for each activation and passes the calls that follow to it. activateWindow
 * sets current_, and sendKeys, returnFocus, failure and routeText work through that pointer, so an
 * activation has to come before keys can be sent. current_ points at one of the two KeyTyping
 * members or at the portal passed in, which is not deleted here and must outlive its use.
 */
#include "platform/RoutedMapWindowDriver.h"

#include <cstdlib>

namespace orvanta {

namespace {

constexpr const char* kX11Route = "X11 (XTest)";

}  // namespace

// The match is exact: "X11" in capitals gives Automatic.
KeyRoute keyRouteNamed(const std::string& name) {
  if (name == "x11") return KeyRoute::X11;
  if (name == "wayland") return KeyRoute::Wayland;
  if (name == "portal") return KeyRoute::Portal;
  return KeyRoute::Automatic;
}

RoutedMapWindowDriver::RoutedMapWindowDriver(KeyRoute route, PortalMapWindowDriver* portal)
    : route_(route), portal_(portal) {}

bool RoutedMapWindowDriver::portalServes() {
  if (!portal_) return false;
  if (route_ == KeyRoute::Portal) return portal_->offered();
  // offered() comes last, so the portal is asked only once the cheaper conditions hold. A route
  // fixed to Portal skips the Wayland conditions.
  return route_ == KeyRoute::Automatic && !wayland_.isAvailable() && std::getenv("WAYLAND_DISPLAY") != nullptr &&
         portal_->offered();
}

bool RoutedMapWindowDriver::activateWindow(const std::string& title, const UserRequest* user) {
  // Cleared first, so that when no route finds the title, later keys are refused instead of going
  // to the previous activation's window.
  current_ = nullptr;
  const bool any = route_ == KeyRoute::Automatic;
  // A program under XWayland is an X11 window, and XTest reaches it surely.
  if ((any || route_ == KeyRoute::X11) && x11_.isAvailable() && !x11Typing_.findWindows(title).empty()) {
    current_ = &x11Typing_;
  } else if ((any || route_ == KeyRoute::Wayland) && wayland_.isAvailable() &&
             !waylandTyping_.findWindows(title).empty()) {
    current_ = &waylandTyping_;
  } else if (portalServes()) {
    // No window search precedes this choice, so the portal's own activateWindow has to deal with a
    // title that matches nothing.
    current_ = portal_;
  }
  // current_ stays set when activation fails, so failure() and disturbed() can still report on the
  // route that was tried.
  return current_ && current_->activateWindow(title, user);
}

std::optional<std::string> RoutedMapWindowDriver::sendKeys(const std::vector<KeyAction>& keys,
                                                           const std::function<bool()>& keepGoing) {
  if (!current_) return std::string(kNoMapWindow);
  return current_->sendKeys(keys, keepGoing);
}

void RoutedMapWindowDriver::returnFocus() {
  if (current_) current_->returnFocus();
}

// Asked before any activation too: the user at work holds back the first
// display as much as any other. Each route leaves out its own keys.
bool RoutedMapWindowDriver::userInputRecently() {
  return x11Typing_.userInputRecently() || waylandTyping_.userInputRecently();
}

// With no route chosen the text is empty, which leads the macro runner to ask unreachable()
// instead.
std::string RoutedMapWindowDriver::failure() const { return current_ ? current_->failure() : std::string(); }

std::string RoutedMapWindowDriver::routeText() const {
  if (current_ == &x11Typing_) return kX11Route;
  if (current_ == &waylandTyping_) return wayland_.route();
  // The null test matters: without it, a null current_ would equal a null portal_ and be
  // dereferenced.
  if (current_ && current_ == portal_) return portal_->routeText();
  return "none";
}

std::optional<std::string> RoutedMapWindowDriver::unreachable(const std::string& title) {
  // Only where a Wayland desktop hides its own programs from every route here.
  if (wayland_.isAvailable() || std::getenv("WAYLAND_DISPLAY") == nullptr || portalServes()) return std::nullopt;
  return "A map program titled \"" + title +
         "\" running natively on this Wayland desktop cannot be reached: " + wayland_.unavailableReason() +
         (portal_ ? ", and it has no RemoteDesktop portal" : "") +
         ". Run the map program under XWayland (for a Qt program, QT_QPA_PLATFORM=xcb; for GTK, GDK_BACKEND=x11), "
         "or follow the stations with the live position feed or the live KML link (Options, Live Links).";
}

std::string RoutedMapWindowDriver::routesOffered() const {
  std::string out;
  if (x11_.isAvailable()) out = kX11Route;
  if (wayland_.isAvailable()) out += (out.empty() ? "" : ", ") + wayland_.route();
  // portalServes() would not do here, since its answer depends on route_, while this list names
  // what the desktop offers even when another route is fixed.
  if (portal_ && !wayland_.isAvailable() && std::getenv("WAYLAND_DISPLAY") != nullptr && portal_->offered()) {
    out += (out.empty() ? "" : ", ") + portal_->routeText() + " when Display is pressed";
  }
  // Filled in before the suffixes, so nothing offered with X11 fixed reads "none; X11 only, as
  // set".
  if (out.empty()) out = "none";
  if (route_ == KeyRoute::X11) out += "; X11 only, as set";
  if (route_ == KeyRoute::Wayland) out += "; Wayland only, as set";
  if (route_ == KeyRoute::Portal) out += "; the portal only, as set";
  return out;
}

}  // namespace orvanta
