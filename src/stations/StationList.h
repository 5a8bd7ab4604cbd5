#pragma once

// The station list: a mirror of the host's station and object lines in
// The station list, its reload, the one remembered selection, and Find.

#include "services/Controls.h"
#include "services/Services.h"
#include "host/HostAutomation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvanta {

// A line named so that it can be found again after the list has been
// reloaded: the n-th line (from 0) of that callsign.
struct LineRef {
  std::string callsign;
  int occurrence = 0;
  bool operator==(const LineRef&) const = default;
};

// Finds lines again by callsign while a reload may change the list under a
// walk. The index is rebuilt only when the lines have changed.
class LineFinder {
 public:
  explicit LineFinder(const ListControl& list) : list_(list) {}
  // Every line's reference, in list order.
  std::vector<LineRef> refs();
  // The line's index now, or -1 when it has gone.
  std::int16_t find(const LineRef& ref);
  // The line's reference; nothing for no line or a line without a callsign.
  std::optional<LineRef> refOf(std::int16_t index);
  // How many lines carry this callsign.
  int count(const std::string& callsign);

 private:
  // The lines of a callsign, in list order, as they are now.
  const std::vector<std::int16_t>* linesOf(const std::string& callsign);
  // Callsigns looked up by a scan of their own before the whole list is indexed.
  static constexpr int kScansBeforeIndex = 16;
  const ListControl& list_;
  std::uint64_t revision_ = ~std::uint64_t{0};
  // Per callsign asked for (every callsign once indexed), as of `revision_`.
  std::unordered_map<std::string, std::vector<std::int16_t>> lines_;
  int scans_ = 0;
  bool indexed_ = false;
};

// The refresh timer's period: the list is reloaded once a minute.
inline constexpr int kRefreshIntervalMs = 60000;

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
  // Selects the station the user chose, found again by its callsign; where
  // the user chose none, or it has gone, the remembered position. False when
  // neither is in the list.
  bool restoreListIndex();

  // The user selected the line now selected (a click, the keys, Find).
  void userSelected();
  // Selects the user's station again; false when there is none in the list.
  bool selectChosen();
  // Finds lines again by callsign, for walks over a list that may be reloaded.
  LineFinder& finder() { return finder_; }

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
  std::optional<LineRef> chosen_;
  LineFinder finder_{list_};
};

}  // namespace orvanta
