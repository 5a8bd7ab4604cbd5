#pragma once

// The mapping program's window on X11: the keystroke core over the X11
// driver, on a display connection of its own.

#include "mapmacro/KeyTyping.h"
#include "platform/x11/X11KeyDriver.h"

#include <string>
#include <vector>

namespace orvanta {

class X11MapWindowDriver : public MapWindowDriver {
 public:
  bool isAvailable() const { return driver_.isAvailable(); }
  bool activateWindow(const std::string& title, const UserRequest* user = nullptr) override {
    return typing_.activateWindow(title, user);
  }
  std::optional<std::string> sendKeys(const std::vector<KeyAction>& keys,
                                      const std::function<bool()>& keepGoing = {}) override {
    if (!driver_.isAvailable()) return std::string("there is no X display to type into");
    return typing_.sendKeys(keys, keepGoing);
  }
  void returnFocus() override { typing_.returnFocus(); }
  bool userInputRecently() override { return typing_.userInputRecently(); }
  bool disturbed() const override { return typing_.disturbed(); }
  // Top-level windows whose title equals `title`, then those whose title begins with it.
  std::vector<WindowId> findWindows(const std::string& title) const { return typing_.findWindows(title); }

 private:
  X11KeyDriver driver_;
  KeyTyping typing_{driver_};
};

}  // namespace orvanta
