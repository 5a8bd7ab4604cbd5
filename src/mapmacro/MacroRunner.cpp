#include "mapmacro/MacroRunner.h"

#include "common/Numbers.h"
#include "common/Text.h"
#include "common/TextFile.h"
#include "mapmacro/KeyNotation.h"

#include <algorithm>
#include <cctype>

namespace orvanta {

namespace {

void replaceAll(std::string& text, std::string_view token, const std::string& value) {
  std::size_t at = 0;
  while ((at = text.find(token, at)) != std::string::npos) {
    text.replace(at, token.size(), value);
    at += value.size();
  }
}

bool isYieldLine(const std::string& line) { return toUpperAscii(trimSpaces(line)) == "DOEVENTS"; }

}  // namespace

std::string substitutePlaceholders(std::string line, const PlaceholderValues& v, const std::tm& now,
                                   RegionalFormats& regional) {
  const char separator = regional.decimalSeparator();
  const std::pair<std::string_view, std::string> table[] = {
      {"$strLatDegree$", v.strLatDegree},
      {"$strLatMinutes$", v.strLatMinutes},
      {"$strLatSecounds$", v.strLatSecounds},
      {"$strLatDirection$", v.strLatDirection},
      {"$strLonDegree$", v.strLonDegree},
      {"$strLonMinutes$", v.strLonMinutes},
      {"$strLonSecounds$", v.strLonSecounds},
      {"$strLonDirection$", v.strLonDirection},
      {"$strDecLatSign$", v.strDecLatSign},
      {"$strDecLatDegree$", v.strDecLatDegree},
      {"$strDecLatFractional$", v.strDecLatFractional},
      {"$strDecLonSign$", v.strDecLonSign},
      {"$strDecLonDegree$", v.strDecLonDegree},
      {"$strDecLonFractional$", v.strDecLonFractional},
      {"$eastings$", v.eastings},
      {"$northings$", v.northings},
      {"$callsign$", v.callsign},
      {"$time$", regional.timeText(now)},
      {"$date$", regional.shortDateText(now)},
      {"$direction$", std::to_string(v.direction)},
      {"$speed_mph$", generalNumberText(v.speed_mph, separator)},
      {"$speed_kmh$", generalNumberText(v.speed_kmh, separator)},
      {"$height_m$", generalNumberText(v.height_m, separator)},
      {"$height_ft$", generalNumberText(v.height_ft, separator)},
  };
  for (const auto& [token, value] : table) {
    if (line.find(token) != std::string::npos) replaceAll(line, token, escapeForNotation(value));
  }
  return line;
}

void MacroRunner::logMacroDebug(const std::string& text) {
  if (debugMenu_.checked()) debugWindow_.addDebug(text);
}

bool MacroRunner::runMapMacro(const PlaceholderValues& values) {
  selectedMapProgram_ = combo1_.selectedIndex();
  status_.setText("");

  // Activation zone.
  if (selectedMapProgram_ < 0 || selectedMapProgram_ >= catalogue_.mapProgramCount()) return false;
  const MapProgram& row = catalogue_.mapPrograms()[static_cast<std::size_t>(selectedMapProgram_)];
  if (row.windowTitle == "UI-View32") {
    logMacroDebug("Map Window [UI-View32]");
    return true;
  }
  logMacroDebug("Map Window [" + row.windowTitle + "]");
  if (!services_.driver.activateWindow(row.windowTitle)) {
    status_.setText("Failed calling window " + row.windowTitle);
    return true;
  }

  // Playing zone. The file is read whole, so no file stays open while a
  // yield line lets other events run.
  const auto read = readTextLines(joinPath(applicationDir_, row.macroFile));
  if (const auto* error = std::get_if<FileError>(&read)) {
    status_.setText("Error " + error->message);
    return true;
  }
  for (std::string line : std::get<std::vector<std::string>>(read)) {
    if (const auto error = runMacroLine(line, values)) {
      status_.setText("Error " + *error);
      return true;
    }
  }
  return true;
}

std::optional<std::string> MacroRunner::runMacroLine(std::string& line, const PlaceholderValues& values) {
  if (isBlankLine(line)) return std::nullopt;
  if (isYieldLine(line)) {
    services_.eventLoop.yield();
    return std::nullopt;
  }
  line = substitutePlaceholders(std::move(line), values, services_.clock.now(), services_.regional);
  logMacroDebug(line);
  const auto keys = parseKeyNotation(line);
  if (const auto* error = std::get_if<NotationError>(&keys)) return error->message;
  return services_.driver.sendKeys(std::get<std::vector<KeyAction>>(keys));
}

}  // namespace orvanta
