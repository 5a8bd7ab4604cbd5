#pragma once

// The mapping program's window on X11: found by its title (the UTF-8
// _NET_WM_NAME first, the older WM_NAME where that is missing), activated
// through the window manager or, without one, raised and focused directly,
// and typed into with XTest. Before each line the focus must still be on
// that window or on a window of the same program (a dialog the macro opened);
// keys never go to a window the user did not choose.

#include "services/Services.h"

#include <memory>
#include <string>
#include <vector>

namespace orvanta {

class X11MapWindowDriver : public MapWindowDriver {
 public:
  // Opens its own connection to the display named by DISPLAY.
  X11MapWindowDriver();
  ~X11MapWindowDriver() override;
  X11MapWindowDriver(const X11MapWindowDriver&) = delete;
  X11MapWindowDriver& operator=(const X11MapWindowDriver&) = delete;

  bool isAvailable() const;
  bool activateWindow(const std::string& title) override;
  std::optional<std::string> sendKeys(const std::vector<KeyAction>& keys,
                                      const std::function<bool()>& keepGoing = {}) override;

  // Top-level windows whose title equals `title`, then those whose title
  // begins with it.
  std::vector<unsigned long> findWindows(const std::string& title) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta
