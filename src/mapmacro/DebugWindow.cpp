#include "mapmacro/DebugWindow.h"

namespace orvanta {

void DebugWindow::addDebug(const std::string& debugLine) {
  if (List1.count() > kMaxLines - 1) {
    std::vector<std::string> rest(List1.lines().begin() + 1, List1.lines().end());
    List1.setVisible(false);
    List1.clear();
    for (auto& line : rest) List1.addItem(std::move(line));
    List1.setVisible(true);
  }
  List1.addItem(debugLine);
  List1.select(static_cast<std::int16_t>(List1.count() - 1));
  Command1.setEnabled(true);
}

void DebugWindow::Command1_Click() {
  List1.setVisible(false);
  std::string text;
  for (std::int16_t i = 0; i < List1.count(); ++i) {
    List1.select(i);
    text += List1.line(i) + "\r\n";
  }
  List1.setVisible(true);
  // A clipboard held by another program must not end the add-on.
  if (!clipboard_.clear() || !clipboard_.setText(text)) {
    dialogs_.messageBox("The clipboard is in use by another program; nothing was copied.");
    return;
  }
  dialogs_.messageBox("Data copied to clipboard");
}

void DebugWindow::Command3_Click() {
  List1.clear();
  Command1.setEnabled(false);
  if (!clipboard_.clear()) dialogs_.messageBox("The clipboard is in use by another program and was not cleared.");
}

void DebugWindow::open() {
  List1.clear();
  Command1.setEnabled(false);
  open_ = true;
  notify();
}

void DebugWindow::Form_Unload() {
  if (!open_) return;
  open_ = false;
  List1.clear();
  if (menu_.checked()) menu_.setChecked(false);
  notify();
}

void DebugWindow::menuOptionsDebugMacro_Click() {
  if (menu_.checked()) {
    menu_.setChecked(false);
    Form_Unload();
  } else {
    menu_.setChecked(true);
    open();
  }
}

}  // namespace orvanta
