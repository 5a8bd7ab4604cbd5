#pragma once

// The mapping program's window on Windows: the keystroke core over the Win32 driver.

#include "mapmacro/KeyTyping.h"
#include "platform/win32/Win32KeyDriver.h"

#include <string>
#include <vector>

namespace orvanta {

class Win32MapWindowDriver : public MapWindowDriver {
 public:
  bool activateWindow(const std::string& title, const UserRequest* user = nullptr) override {
    return typing_.activateWindow(title, user);
  }
  std::optional<std::string> sendKeys(const std::vector<KeyAction>& keys,
                                      const std::function<bool()>& keepGoing = {}) override {
    return typing_.sendKeys(keys, keepGoing);
  }
  void returnFocus() override { typing_.returnFocus(); }
  bool userInputRecently() override { return typing_.userInputRecently(); }
  bool disturbed() const override { return typing_.disturbed(); }
  // Top-level windows whose title equals `title`, then those whose title begins with it.
  std::vector<WindowId> findWindows(const std::string& title) const { return typing_.findWindows(title); }

 private:
  Win32KeyDriver driver_;
  KeyTyping typing_{driver_};
};

}  // namespace orvanta
