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

  ListControl List1;
  MenuItem Command2{false, false};  // "Delete": enabled state only
  MenuItem Command4{false, false};  // "Clear Track"
  TextControl Text1;
  // Closes the window; set by the widget.
  std::function<void()> close;

  // Opening: the list is rebuilt and Delete and Clear Track start disabled.
  void Form_Load();
  void fillTrackingList();
  void List1_Click();
  void Command3_Click();  // Add
  void Command2_Click();  // Delete
  void Command4_Click();  // Clear Track
  void Command5_Click();  // Clear All Tracks
  void Command1_Click();  // Close

 private:
  TrackedStations& table_;
  Dialogs& dialogs_;
  EventLoop& events_;
  std::function<void()> saveFile_;
};

}  // namespace orvanta
