/*
 * Carries out the tracking window's commands on the shared TrackedStations table and keeps
 * callsigns as a copy of its valid slots. Opening and Add refill that list from the table, while
 * Delete takes a single entry out of the list itself. Delete and the two clearing commands go
 * ahead only once the table's confirm call agrees.
 */
#include "tracking/TrackingWindow.h"

#include "common/Text.h"

#include <algorithm>

namespace orvanta {

namespace {

constexpr std::size_t kMaxCallsignCharacters = 9;

}  // namespace

void TrackingWindow::opened() {
  deleteButton.setEnabled(false);
  clearTrackButton.setEnabled(false);
  fillTrackingList();
}

void TrackingWindow::fillTrackingList() {
  // Marked not visible while it is only partly filled.
  callsigns.setVisible(false);
  callsigns.clear();
  for (std::int16_t i = 0; i < TrackedStations::kSlots; ++i) {
    const std::string callsign = table_.getValidCallsign(i);
    if (!callsign.empty()) callsigns.addItem(callsign);
  }
  callsigns.setVisible(true);
}

void TrackingWindow::callsignSelected() {
  deleteButton.setEnabled(true);
  clearTrackButton.setEnabled(true);
}

void TrackingWindow::addPressed() {
  // Counted before trimming, so surrounding spaces count towards the nine.
  if (characterCount(callsignText.text()) > kMaxCallsignCharacters) {
    dialogs_.messageBox("Max Characters 9");
    return;
  }
  table_.addStationToTracking(toUpperAscii(trimSpaces(callsignText.text())));
  fillTrackingList();
}

void TrackingWindow::deletePressed() {
  // A copy, because the selection may change during the confirmation or the deletion.
  const std::string callsign = callsigns.selectedText();
  if (!table_.confirmStopTracking(callsign)) return;
  table_.deleteStation(callsign);
  // The table's update yields: another Delete or an Add may have changed the
  // list meanwhile, so the entry is found again by its callsign.
  const auto& lines = callsigns.lines();
  const auto at = std::find(lines.begin(), lines.end(), callsign);
  if (callsign.empty() || at == lines.end()) return;
  // Copied first, since lines refers to the list that clear() empties below.
  std::vector<std::string> remaining = lines;
  remaining.erase(remaining.begin() + (at - lines.begin()));
  callsigns.setVisible(false);
  callsigns.clear();
  for (auto& line : remaining) callsigns.addItem(std::move(line));
  callsigns.setVisible(true);
}

void TrackingWindow::clearTrackPressed() {
  const std::string callsign = callsigns.selectedText();
  if (table_.confirmClearTrack(callsign)) table_.clearStationTrack(callsign);
}

void TrackingWindow::clearAllTracksPressed() {
  if (table_.confirmClearAllTracks()) table_.clearAllStationTracks();
}

void TrackingWindow::closePressed() {
  saveFile_();
  // Pending events get their turn after the save and before the window closes.
  events_.yield();
  if (close) close();
}

}  // namespace orvanta
