#pragma once

// Keys for map programs that run natively on a Wayland desktop that lets a
// program list windows and type: wlroots (sway and its kin: foreign
// toplevels, and a virtual keyboard that carries the user's own keymap) or
// KDE (plasma window management and fake input, with the compositor's
// keymap). The rules of when keys may go stay with the keystroke core.

#include "services/KeyDriver.h"

#include <memory>
#include <string>
#include <vector>

namespace orvanta {

class WaylandKeyDriver : public KeyDriver {
 public:
  // Connects to the session's compositor; unavailable when there is none or
  // it offers no virtual keyboard and window list.
  WaylandKeyDriver();
  ~WaylandKeyDriver() override;
  WaylandKeyDriver(const WaylandKeyDriver&) = delete;
  WaylandKeyDriver& operator=(const WaylandKeyDriver&) = delete;

  bool isAvailable() const { return impl_ != nullptr; }
  // The connection's descriptor (-1 without one), and reading what came on
  // it: the compositor tells of every title change on the desktop, and a
  // client that never reads is cut off once its queue fills.
  int eventDescriptor() const;
  void readEvents();
  // Why it is not, for the user.
  const std::string& unavailableReason() const { return unavailable_; }
  // Which protocols it speaks: "Wayland (virtual keyboard, wlroots)" or "Wayland (fake input, KDE)".
  const std::string& route() const { return route_; }

  std::vector<TopLevelWindow> topLevelWindows() override;
  std::optional<std::string> titleOf(WindowId window) override;
  WindowState stateOf(WindowId window) override;
  void activate(WindowId window) override;
  void takeFocus(WindowId window) override;
  WindowId focusedWindow() override;
  bool sameProgram(WindowId window, WindowId main) override;
  bool roundTrip(WindowId window) override;
  std::vector<WindowId> windowsAppeared(WindowId main) override;
  void waitForChange(std::chrono::milliseconds limit) override;
  // Where the compositor offers its idle timer (sway, KWin); nothing elsewhere.
  std::optional<std::chrono::milliseconds> sinceLastInput() override;
  std::optional<std::size_t> firstUntypeable(const std::vector<KeyAction>& keys) override;
  void beginLine() override;
  void endLine() override;
  RunOutcome typeRun(const KeyAction* keys, std::size_t count, WindowId focus, std::size_t& typed) override;
  std::string refusal() const override { return refusal_; }

  // The connection and what it knows; public for the protocol's callbacks.
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  std::string unavailable_;
  std::string route_;
  std::string refusal_;
};

}  // namespace orvanta
