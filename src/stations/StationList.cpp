#include "stations/StationList.h"

#include "common/Text.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace orvanta {

namespace {


}  // namespace

void StationList::refreshStationList() {
  list_.setVisible(false);
  saveListIndex();
  list_.clear();

  const std::int16_t count = host_.StationLineCount();
  for (std::int16_t i = 0; i < count; ++i) list_.addItem(host_.StationLine(i));
  loadObjectList();

  if (list_.count() > 0) {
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

void StationList::restoreListIndex() {
  if (savedListIndex_ >= 0 && savedListIndex_ < list_.count()) list_.select(savedListIndex_);
}

void StationList::find() {
  const std::string answer = dialogs_.inputBox("Enter callsign to search for", "");
  if (answer.empty()) return;
  findStationInList(toUpperAscii(answer));
}

void StationList::findStationInList(const std::string& text) {
  list_.setVisible(false);
  const std::int16_t count = list_.count();
  const std::int16_t start = list_.selectedIndex() + 1 < count ? static_cast<std::int16_t>(list_.selectedIndex() + 1) : std::int16_t{0};
  list_.select(start);

  const std::string wanted = trimSpaces(text);
  for (std::int16_t i = start; i < count; ++i) {
    list_.select(i);
    if (list_.line(i).find(wanted) != std::string::npos) {
      list_.setVisible(true);
      return;
    }
  }
  list_.setVisible(true);
  events_.yield();
  dialogs_.messageBox(text + " Not Found");
}

}  // namespace orvanta
