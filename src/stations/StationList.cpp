/*
 * Refills the station list from the host while keeping the user's selection on the same station. A
 * choice is held as callsign plus occurrence, since indexes shift when the list is rebuilt;
 * LineFinder translates between the two and caches its lookups until the list's revision changes.
 * A refresh saves the index, refills the list, then restores the choice or, failing that, the
 * index.
 */
#include "stations/StationList.h"

#include "common/Text.h"
#include "stations/StationLine.h"

#include <algorithm>
#include <limits>

namespace orvanta {

std::vector<LineRef> LineFinder::refs() {
  std::vector<LineRef> out;
  out.reserve(list_.lines().size());
  std::unordered_map<std::string, int> seen;
  for (const auto& line : list_.lines()) {
    std::string callsign = lineCallsign(line);
    // Occurrences count from 0 in list order: a callsign on three lines gets 0, 1 and 2.
    const int occurrence = seen[callsign]++;
    out.push_back({std::move(callsign), occurrence});
  }
  return out;
}

// Gives the ascending indexes of the callsign's lines, or null when it has none. The pointer leads
// into the cache, so use it before the list changes and is looked up again.
const std::vector<std::int16_t>* LineFinder::linesOf(const std::string& callsign) {
  if (revision_ != list_.revision()) {
    revision_ = list_.revision();
    lines_.clear();
    scans_ = 0;
    indexed_ = false;
  }
  auto it = lines_.find(callsign);
  if (it == lines_.end() && !indexed_) {
    // A beacon's pass asks for a few callsigns: one scan each costs less than
    // an index of every line. A walk asks for all of them: then the index.
    if (++scans_ > kScansBeforeIndex) {
      // Results of earlier scans go first, or the index would append their lines a second time.
      lines_.clear();
      for (std::int16_t i = 0; i < list_.count(); ++i) {
        lines_[std::string(lineCallsignView(list_.line(i)))].push_back(i);
      }
      indexed_ = true;
      it = lines_.find(callsign);
    } else {
      std::vector<std::int16_t> at;
      for (std::int16_t i = 0; i < list_.count(); ++i) {
        if (lineCallsignView(list_.line(i)) == callsign) at.push_back(i);
      }
      // An empty result is kept too, so asking again for an absent callsign costs no further scan.
      it = lines_.emplace(callsign, std::move(at)).first;
    }
  }
  return it == lines_.end() || it->second.empty() ? nullptr : &it->second;
}

std::int16_t LineFinder::find(const LineRef& ref) {
  const auto* lines = linesOf(ref.callsign);
  if (!lines || ref.occurrence < 0 || static_cast<std::size_t>(ref.occurrence) >= lines->size()) return -1;
  return (*lines)[static_cast<std::size_t>(ref.occurrence)];
}

std::optional<LineRef> LineFinder::refOf(std::int16_t index) {
  if (index < 0 || index >= list_.count()) return std::nullopt;
  std::string callsign = lineCallsign(list_.line(index));
  if (callsign.empty()) return std::nullopt;
  const auto* lines = linesOf(callsign);
  // `lines` is not null, as the callsign was just read from this list. With its lines at 2, 5 and
  // 9, index 5 gives occurrence 1.
  const auto at = std::lower_bound(lines->begin(), lines->end(), index);
  return LineRef{std::move(callsign), static_cast<int>(at - lines->begin())};
}

int LineFinder::count(const std::string& callsign) {
  const auto* lines = linesOf(callsign);
  return lines ? static_cast<int>(lines->size()) : 0;
}

void StationList::refreshStationList() {
  // A host that is gone or does not answer leaves the list and its count as
  // they were, rather than empty under the old caption.
  const std::int16_t count = host_.StationLineCount();
  if (!host_.reachable()) return;

  list_.setVisible(false);
  saveListIndex();
  list_.clear();
  for (std::int16_t i = 0; i < count; ++i) list_.addItem(host_.StationLine(i));
  loadObjectList();

  if (list_.count() > 0) {
    // Stands when restoreListIndex finds neither the chosen station nor a usable saved index.
    list_.select(0);
    caption_.setText(std::string(kApplicationTitle) + " [" + std::to_string(list_.count()) + "]");
  }
  restoreListIndex();
  list_.setVisible(true);
}

void StationList::loadObjectList() {
  // No list from the host adds nothing. The list's indexes are 16-bit, so
  // lines beyond what it can hold are left out.
  const auto objects = host_.ObjectLines();
  if (!objects) return;
  for (const auto& line : *objects) {
    if (list_.count() == std::numeric_limits<std::int16_t>::max()) break;
    list_.addItem(line);
  }
}

bool StationList::restoreListIndex() {
  if (selectChosen()) return true;
  if (savedListIndex_ < 0 || savedListIndex_ >= list_.count()) return false;
  list_.select(savedListIndex_);
  return true;
}

// With nothing selected, or on a line without a callsign, refOf gives nothing and the earlier
// choice is dropped.
void StationList::userSelected() { chosen_ = finder_.refOf(list_.selectedIndex()); }

bool StationList::selectChosen() {
  if (!chosen_) return false;
  const std::int16_t at = finder_.find(*chosen_);
  if (at < 0) return false;
  if (at != list_.selectedIndex()) list_.select(at);
  return true;
}

void StationList::find() {
  const std::string answer = dialogs_.inputBox("Enter callsign to search for", "");
  if (answer.empty()) return;
  findStationInList(toUpperAscii(answer));
}

void StationList::findStationInList(const std::string& text) {
  list_.setVisible(false);
  const std::int16_t count = list_.count();
  // The search starts after the selection and runs to the end without wrapping, so repeating it
  // steps through the matches; from the last line it starts at the top.
  const std::int16_t start =
      list_.selectedIndex() + 1 < count ? static_cast<std::int16_t>(list_.selectedIndex() + 1) : std::int16_t{0};
  list_.select(start);

  const std::string wanted = trimSpaces(text);
  for (std::int16_t i = start; i < count; ++i) {
    list_.select(i);
    if (list_.line(i).find(wanted) != std::string::npos) {
      // The match becomes the user's choice, which later refreshes try to keep selected.
      userSelected();
      list_.setVisible(true);
      return;
    }
  }
  list_.setVisible(true);
  events_.yield();
  dialogs_.messageBox(text + " Not Found");
}

}  // namespace orvanta
