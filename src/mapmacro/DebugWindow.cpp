/*
 * Keeps a capped list of trace lines and holds the window's open state in step with its menu tick.
 * Opening and closing both empty the list and notify observers; the copy button is enabled by the
 * first line added and disabled again by opening or clearing.
 */
#include "mapmacro/DebugWindow.h"

namespace orvanta {

void DebugWindow::addDebug(const std::string& debugLine) {
  // At 101 lines the oldest goes: the other 100 are copied out before clear, put back, and the new
  // line makes 101 again.
  if (lines.count() > kMaxLines - 1) {
    std::vector<std::string> rest(lines.lines().begin() + 1, lines.lines().end());
    lines.setVisible(false);
    lines.clear();
    for (auto& line : rest) lines.addItem(std::move(line));
    lines.setVisible(true);
  }
  lines.addItem(debugLine);
  lines.select(static_cast<std::int16_t>(lines.count() - 1));
  clipboardOutputButton.setEnabled(true);
}

void DebugWindow::clipboardOutputPressed() {
  lines.setVisible(false);
  std::string text;
  for (std::int16_t i = 0; i < lines.count(); ++i) {
    lines.select(i);
    text += lines.line(i) + "\r\n";
  }
  lines.setVisible(true);
  // A clipboard held by another program must not end the add-on.
  if (!clipboard_.clear() || !clipboard_.setText(text)) {
    dialogs_.messageBox("The clipboard is in use by another program; nothing was copied.");
    return;
  }
  dialogs_.messageBox("Data copied to clipboard");
}

void DebugWindow::clearPressed() {
  // The list is emptied even if the clipboard then cannot be cleared.
  lines.clear();
  clipboardOutputButton.setEnabled(false);
  if (!clipboard_.clear()) dialogs_.messageBox("The clipboard is in use by another program and was not cleared.");
}

void DebugWindow::open() {
  lines.clear();
  clipboardOutputButton.setEnabled(false);
  open_ = true;
  notify();
}

void DebugWindow::windowClosing() {
  // A repeated close returns here without notifying twice. Coming from the menu, the tick is
  // already off, so it is not changed again.
  if (!open_) return;
  open_ = false;
  lines.clear();
  if (menu_.checked()) menu_.setChecked(false);
  notify();
}

void DebugWindow::menuOptionsDebugMacro_Click() {
  if (menu_.checked()) {
    menu_.setChecked(false);
    windowClosing();
  } else {
    menu_.setChecked(true);
    open();
  }
}

}  // namespace orvanta
