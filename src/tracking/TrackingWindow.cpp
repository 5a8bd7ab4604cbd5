#include "tracking/TrackingWindow.h"

#include "common/Text.h"

#include <algorithm>

namespace orvanta {

namespace {

constexpr std::size_t kMaxCallsignCharacters = 9;

}  // namespace

void TrackingWindow::Form_Load() {
  Command2.setEnabled(false);
  Command4.setEnabled(false);
  fillTrackingList();
}

void TrackingWindow::fillTrackingList() {
  List1.setVisible(false);
  List1.clear();
  for (std::int16_t i = 0; i < TrackedStations::kSlots; ++i) {
    const std::string callsign = table_.getValidCallsign(i);
    if (!callsign.empty()) List1.addItem(callsign);
  }
  List1.setVisible(true);
}

void TrackingWindow::List1_Click() {
  Command2.setEnabled(true);
  Command4.setEnabled(true);
}

void TrackingWindow::Command3_Click() {
  if (characterCount(Text1.text()) > kMaxCallsignCharacters) {
    dialogs_.messageBox("Max Characters 9");
    return;
  }
  table_.addStationToTracking(toUpperAscii(trimSpaces(Text1.text())));
  fillTrackingList();
}

void TrackingWindow::Command2_Click() {
  const std::string callsign = List1.selectedText();
  if (!table_.confirmStopTracking(callsign)) return;
  table_.deleteStation(callsign);
  // The table's update yields: another Delete or an Add may have changed the
  // list meanwhile, so the entry is found again by its callsign.
  const auto& lines = List1.lines();
  const auto at = std::find(lines.begin(), lines.end(), callsign);
  if (callsign.empty() || at == lines.end()) return;
  std::vector<std::string> remaining = lines;
  remaining.erase(remaining.begin() + (at - lines.begin()));
  List1.setVisible(false);
  List1.clear();
  for (auto& line : remaining) List1.addItem(std::move(line));
  List1.setVisible(true);
}

void TrackingWindow::Command4_Click() {
  const std::string callsign = List1.selectedText();
  if (table_.confirmClearTrack(callsign)) table_.clearStationTrack(callsign);
}

void TrackingWindow::Command5_Click() {
  if (table_.confirmClearAllTracks()) table_.clearAllStationTracks();
}

void TrackingWindow::Command1_Click() {
  saveFile_();
  events_.yield();
  if (close) close();
}

}  // namespace orvanta
