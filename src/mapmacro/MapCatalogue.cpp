/*
 * Cuts catalogue lines into rows, merges newly shipped rows into a user's list, and fills a fixed
 * table together with a choice control. Merging and loading both rely on parseCatalogueLine, so
 * they agree on what a row is. Loading adds to table and control in step, so an index selected in
 * the control finds its row in the table.
 */
#include "mapmacro/MapCatalogue.h"

#include "common/Text.h"
#include "common/TextFile.h"

#include <set>

namespace orvanta {

std::optional<MapProgram> parseCatalogueLine(std::string_view line) {
  const std::size_t first = line.find('|');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find('|', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  MapProgram row;
  row.macroFile = std::string(line.substr(0, first));
  // For "a|bc|d", first is 1 and second is 4, so the length 4 - 1 - 1 = 2 gives "bc".
  row.displayName = std::string(line.substr(first + 1, second - first - 1));
  row.windowTitle = std::string(line.substr(second + 1));
  return row;
}

std::vector<std::string> catalogueWithNewRows(const std::vector<std::string>& lastShipped,
                                              const std::vector<std::string>& shipped,
                                              const std::vector<std::string>& user) {
  std::set<std::string> known;
  std::size_t rows = 0;
  for (const auto* lines : {&lastShipped, &user}) {
    for (const auto& line : *lines) {
      if (const auto row = parseCatalogueLine(line)) known.insert(row->macroFile);
    }
  }
  // A line without two bars still counts here, though it adds nothing to known.
  for (const auto& line : user) rows += isBlankLine(line) ? 0 : 1;

  std::vector<std::string> merged = user;
  for (const auto& line : shipped) {
    const auto row = parseCatalogueLine(line);
    // One place of the table is the built-in row.
    if (!row || known.count(row->macroFile) > 0 || rows + 1 >= MapCatalogue::kRows) continue;
    // A macro file shipped twice is added only once.
    known.insert(row->macroFile);
    merged.push_back(line);
    ++rows;
  }
  return merged;
}

bool MapCatalogue::loadMapPrograms(const std::string& cataloguePath, ChoiceControl& choice) {
  choice.clear();
  mapPrograms_[0] = MapProgram{"uiview32", "UI-View32", "UI-View32 Only"};
  choice.addItem(mapPrograms_[0].displayName);
  mapProgramCount_ = 1;

  const auto read = readTextLines(cataloguePath, kMaxHandEditedLine);
  // On failure the built-in row stays in the table and the control, but select is not called.
  if (std::holds_alternative<FileError>(read)) return false;

  for (const auto& line : std::get<std::vector<std::string>>(read)) {
    if (isBlankLine(line)) continue;
    const auto row = parseCatalogueLine(line);
    if (!row || static_cast<std::size_t>(mapProgramCount_) >= kRows) return false;
    mapPrograms_[static_cast<std::size_t>(mapProgramCount_)] = *row;
    choice.addItem(row->displayName);
    ++mapProgramCount_;
  }
  choice.select(0);
  return true;
}

}  // namespace orvanta
