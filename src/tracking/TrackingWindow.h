#pragma once

// Form2, the tracking window, headless: the tracked callsigns in slot order,
// and Add, Delete, Clear Track, Clear All Tracks and Close.

#include "services/Controls.h"
#include "services/Services.h"
#include "tracking/TrackedStations.h"

#include <functional>

namespace orvanta {

class TrackingWindow {
 public:
  TrackingWindow(TrackedStations& table, Dialogs& dialogs, EventLoop& events, std::function<void()> saveFile)
      : table_(table), dialogs_(dialogs), events_(events), saveFile_(std::move(saveFile)) {}

  ListControl callsigns;
  MenuItem deleteButton{false, false};      // "Delete": enabled state only
  MenuItem clearTrackButton{false, false};  // "Clear Track"
  TextControl callsignText;
  // Closes the window; set by the widget.
  std::function<void()> close;

  // Opening: the list is rebuilt and Delete and Clear Track start disabled.
  void opened();
  void fillTrackingList();
  void callsignSelected();
  void addPressed();             // Add
  void deletePressed();          // Delete
  void clearTrackPressed();      // Clear Track
  void clearAllTracksPressed();  // Clear All Tracks
  void closePressed();           // Close

 private:
  TrackedStations& table_;
  Dialogs& dialogs_;
  EventLoop& events_;
  std::function<void()> saveFile_;
};

}  // namespace orvanta
