#pragma once

// The keystroke driver for X11: windows by their UTF-8 titles, activation
// through the window manager (or, without one, directly), round trips by
// _NET_WM_PING, and keys by XTest, each run checked and typed while the
// server is grabbed so that no other client's request comes between.

#include "services/KeyDriver.h"

#include <memory>

namespace orvanta {

class X11KeyDriver : public KeyDriver {
 public:
  // Opens its own connection to the display named by DISPLAY.
  X11KeyDriver();
  ~X11KeyDriver() override;
  X11KeyDriver(const X11KeyDriver&) = delete;
  X11KeyDriver& operator=(const X11KeyDriver&) = delete;

  bool isAvailable() const { return impl_ != nullptr; }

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
  std::optional<std::chrono::milliseconds> sinceLastInput() override;
  std::optional<std::size_t> firstUntypeable(const std::vector<KeyAction>& keys) override;
  void beginLine() override;
  void endLine() override;
  bool holdUserKeys() override;
  std::size_t userKeysKept() override;
  void releaseUserKeys() override;
  RunOutcome typeRun(const KeyAction* keys, std::size_t count, WindowId focus, std::size_t& typed) override;
  std::string refusal() const override { return refusal_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string refusal_;
};

}  // namespace orvanta
