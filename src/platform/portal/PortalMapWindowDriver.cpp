#include "platform/portal/PortalMapWindowDriver.h"

#include "mapmacro/KeyTyping.h"
#include "platform/wayland/Keysyms.h"
#include "platform/wayland/VirtualKeymap.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

namespace orvanta {

PortalMapWindowDriver::PortalMapWindowDriver(PortalDesk desk, PortalLimits limits)
    : desk_(std::move(desk)), limits_(limits) {}

PortalMapWindowDriver::~PortalMapWindowDriver() { releaseAll(); }

bool PortalMapWindowDriver::activateWindow(const std::string& title, const UserRequest* user) {
  failure_.clear();
  mayType_ = false;
  settlePending_ = false;
  if (!user) {
    // Whatever holds the focus would get keys nobody asked for.
    failure_ =
        "On this desktop Orvanta cannot see which window has the focus, so it types only when you press "
        "Display. Follow moving stations with the live position feed or the live KML link (Options, Live Links)";
    return false;
  }
  if (!desk_.keyboard.started()) {
    user->ask("The desktop asks whether Orvanta may type into the map program: answer its dialog.");
    switch (desk_.keyboard.start(user->keepGoing)) {
      case RemoteKeyboard::Consent::Given: break;
      case RemoteKeyboard::Consent::Refused:
        failure_ = "The desktop was not allowed to lend Orvanta a keyboard; press Display to be asked again";
        return false;
      case RemoteKeyboard::Consent::Failed:
        failure_ = "The desktop could not lend Orvanta a keyboard: " + desk_.keyboard.failure();
        return false;
      case RemoteKeyboard::Consent::Stopped: failure_ = "The wait for the desktop's answer was stopped"; return false;
    }
    // The keymap as the session began: what the desktop types each symbol with.
    keymap_ = std::make_unique<wayland::VirtualKeymap>(desk_.readKeymap ? desk_.readKeymap() : std::string());
    // A new session loses its first keys: a key that types nothing, then a moment.
    key(XKB_KEY_Shift_L, true);
    key(XKB_KEY_Shift_L, false);
    desk_.pause(limits_.sessionSettle);
  }
  if (!focusElsewhere()) {
    user->ask("Bring the map program's window \"" + title + "\" to the front: Orvanta types the macro there.");
    const auto until = desk_.now() + limits_.bringToFront;
    auto nextTry = desk_.now() + limits_.probeEvery;
    for (;;) {
      if (!user->keepGoing()) {
        failure_ = "The wait for the map program was stopped";
        return false;
      }
      if (desk_.now() >= until) {
        failure_ = "The map program was not brought to the front within " +
                   std::to_string(limits_.bringToFront.count() / 1000) + " seconds";
        return false;
      }
      if (!desk_.ownWindowActive() || desk_.now() >= nextTry) {
        if (focusElsewhere()) break;
        nextTry = desk_.now() + limits_.probeEvery;
      }
      desk_.pause(limits_.poll);
    }
    // The window that took the focus is not ready for keys the moment it has it.
    desk_.pause(limits_.focusSettle);
  }
  mayType_ = true;
  return true;
}

std::optional<std::string> PortalMapWindowDriver::sendKeys(const std::vector<KeyAction>& keys,
                                                           const std::function<bool()>& keepGoing) {
  if (!mayType_) return std::string(kNoMapWindow);
  if (!desk_.keyboard.started() || !keymap_) {
    mayType_ = false;
    return std::string("the desktop ended the keyboard it lent; press Display to be asked again");
  }
  if (settlePending_) {
    settlePending_ = false;
    desk_.pause(limits_.lineSettle);
  }
  // The desktop drops a symbol its keymap lacks: such a line is not typed at all.
  for (const KeyAction& action : keys) {
    if (!keymap_->find(wayland::keysymOf(action))) return noKeyFor(action);
  }
  // Keys that land here are held back, not handled, and stop the macro: the
  // focus has come back to Orvanta.
  desk_.holdOwnKeys(std::chrono::steady_clock::time_point::max());
  if (desk_.ownKeysTaken() > 0) {
    mayType_ = false;
    desk_.holdOwnKeys(desk_.now());
    return std::string(kFocusMovedStop);
  }
  std::optional<std::string> stopped;
  for (std::size_t i = 0; i < keys.size() && !stopped; ++i) {
    if (i > 0 && i % limits_.keysPerRun == 0) {
      if (keepGoing && !keepGoing()) {
        stopped = kLineStopped;
        break;
      }
      // The event loop ran: keys of the last run may have landed here.
      if (desk_.ownKeysTaken() > 0) {
        mayType_ = false;
        stopped = kFocusMovedStop;
        break;
      }
    }
    const KeyAction& action = keys[i];
    // The desktop adds Shift or AltGr for a symbol on a higher level; only
    // the modifiers the macro names are pressed here.
    std::vector<std::uint32_t> held;
    if (action.modifiers & kCtrl) held.push_back(XKB_KEY_Control_L);
    if (action.modifiers & kAlt) held.push_back(XKB_KEY_Alt_L);
    if (action.modifiers & kShift) held.push_back(XKB_KEY_Shift_L);
    const std::uint32_t sym = wayland::keysymOf(action);
    bool sent = true;
    for (const std::uint32_t modifier : held) sent = sent && key(modifier, true);
    sent = sent && key(sym, true) && key(sym, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it) sent = key(*it, false) && sent;
    if (!sent) stopped = desk_.keyboard.failure();
  }
  releaseAll();
  // Keys still on their way are held back a while longer; the next line, or
  // the next Display, hears of them.
  desk_.holdOwnKeys(desk_.now() + limits_.keyLands);
  if (stopped) return stopped;
  settlePending_ = true;
  return std::nullopt;
}

bool PortalMapWindowDriver::focusElsewhere() {
  desk_.ownKeysTaken();
  desk_.holdOwnKeys(desk_.now() + limits_.keyLands);
  key(XKB_KEY_Shift_L, true);
  key(XKB_KEY_Shift_L, false);
  desk_.pause(limits_.keyLands);
  return desk_.ownKeysTaken() == 0;
}

bool PortalMapWindowDriver::key(std::uint32_t sym, bool down) {
  if (down) pressed_.push_back(sym);
  const bool sent = desk_.keyboard.keysym(sym, down);
  if (!down && sent) {
    const auto it = std::find(pressed_.rbegin(), pressed_.rend(), sym);
    if (it != pressed_.rend()) pressed_.erase(std::next(it).base());
  }
  return sent;
}

void PortalMapWindowDriver::releaseAll() {
  // Each goes once: a session that is gone takes none of them.
  while (!pressed_.empty()) {
    const std::uint32_t sym = pressed_.back();
    pressed_.pop_back();
    desk_.keyboard.keysym(sym, false);
  }
}

}  // namespace orvanta
