#pragma once

// Form4, the macro debug window, headless: it is open exactly while the
// "&Debug Macro" menu item is ticked, collects at most 101 trace lines, and
// copies them to the clipboard.

#include "services/Controls.h"
#include "services/Services.h"

#include <string>

namespace orvanta {

class DebugWindow : public Observable {
 public:
  static constexpr std::int16_t kMaxLines = 101;

  DebugWindow(MenuItem& debugMenu, Clipboard& clipboard, Dialogs& dialogs)
      : menu_(debugMenu), clipboard_(clipboard), dialogs_(dialogs) {}

  ListControl lines;
  MenuItem clipboardOutputButton{false, false};  // "Clipboard Output": enabled state only

  bool isOpen() const { return open_; }

  void addDebug(const std::string& debugLine);
  void clipboardOutputPressed();                          // Clipboard Output
  void clearPressed();                                    // Clear
  void closePressed() { menuOptionsDebugMacro_Click(); }  // Close
  // The window was closed by any means (its close box too).
  void windowClosing();
  // The main window's "&Debug Macro".
  void menuOptionsDebugMacro_Click();

 private:
  void open();

  MenuItem& menu_;
  Clipboard& clipboard_;
  Dialogs& dialogs_;
  bool open_ = false;
};

}  // namespace orvanta
