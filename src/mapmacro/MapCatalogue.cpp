#include "mapmacro/MapCatalogue.h"

#include "common/Text.h"
#include "common/TextFile.h"

namespace orvanta {

std::optional<MapProgram> parseCatalogueLine(std::string_view line) {
  const std::size_t first = line.find('|');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find('|', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  MapProgram row;
  row.macroFile = std::string(line.substr(0, first));
  row.displayName = std::string(line.substr(first + 1, second - first - 1));
  row.windowTitle = std::string(line.substr(second + 1));
  return row;
}

bool MapCatalogue::loadMapPrograms(const std::string& cataloguePath, ChoiceControl& combo1) {
  combo1.clear();
  mapPrograms_[0] = MapProgram{"uiview32", "UI-View32", "UI-View32 Only"};
  combo1.addItem(mapPrograms_[0].displayName);
  mapProgramCount_ = 1;

  const auto read = readTextLines(cataloguePath, kMaxHandEditedLine);
  if (std::holds_alternative<FileError>(read)) return false;

  for (const auto& line : std::get<std::vector<std::string>>(read)) {
    if (isBlankLine(line)) continue;
    const auto row = parseCatalogueLine(line);
    if (!row || static_cast<std::size_t>(mapProgramCount_) >= kRows) return false;
    mapPrograms_[static_cast<std::size_t>(mapProgramCount_)] = *row;
    combo1.addItem(row->displayName);
    ++mapProgramCount_;
  }
  combo1.select(0);
  return true;
}

}  // namespace orvanta
