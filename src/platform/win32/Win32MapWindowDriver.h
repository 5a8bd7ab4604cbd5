#pragma once

// The mapping program's window on Windows: found by its title among the
// top-level windows, brought to the front within the system's foreground
// rules, and typed into with SendInput. Before each run of keys the
// foreground must still be the map program's (its main window or a dialog the
// macro opened) and nothing else may hold the input (a window being moved, a
// capture by another program); keys never go to a window the user did not
// choose.

#include "services/Services.h"

#include <memory>
#include <string>
#include <vector>

namespace orvanta {

class Win32MapWindowDriver : public MapWindowDriver {
 public:
  Win32MapWindowDriver();
  ~Win32MapWindowDriver() override;
  Win32MapWindowDriver(const Win32MapWindowDriver&) = delete;
  Win32MapWindowDriver& operator=(const Win32MapWindowDriver&) = delete;

  bool activateWindow(const std::string& title) override;
  std::optional<std::string> sendKeys(const std::vector<KeyAction>& keys,
                                      const std::function<bool()>& keepGoing = {}) override;

  // Top-level windows (HWNDs) whose title equals `title`, then those whose
  // title begins with it; shown or minimised ones only.
  std::vector<void*> findWindows(const std::string& title) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta
