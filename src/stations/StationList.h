#pragma once

// The station list: a mirror of the host's station and object lines in
// List1, its reload, the one remembered selection, and Find.

#include "app/Controls.h"
#include "app/Services.h"
#include "host/HostAutomation.h"

#include <cstdint>
#include <string>

namespace orvanta {

class StationList {
 public:
  StationList(ListControl& list, TextControl& caption, HostAutomation& host, Dialogs& dialogs, EventLoop& events)
      : list_(list), caption_(caption), host_(host), dialogs_(dialogs), events_(events) {}

  // Reloads the host's station lines and object lines, keeps the selected
  // position and puts the line count in the caption.
  void refreshStationList();
  // Appends the host's object lines.
  void loadObjectList();

  void saveListIndex() { savedListIndex_ = list_.selectedIndex(); }
  void restoreListIndex();

  // The Find command: asks for a callsign and searches from the selection on.
  void find();
  // Selects the next line, from the one after the selection to the end, that
  // contains `text` without its surrounding spaces (case matters).
  void findStationInList(const std::string& text);

 private:
  ListControl& list_;
  TextControl& caption_;
  HostAutomation& host_;
  Dialogs& dialogs_;
  EventLoop& events_;
  std::int16_t savedListIndex_ = -1;
};

}  // namespace orvanta
