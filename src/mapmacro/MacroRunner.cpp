#include "mapmacro/MacroRunner.h"

#include "common/Numbers.h"
#include "common/Text.h"
#include "common/TextFile.h"
#include "mapmacro/KeyNotation.h"

#include <algorithm>
#include <cctype>

namespace orvanta {

namespace {

bool isYieldLine(const std::string& line) { return toUpperAscii(trimSpaces(line)) == "DOEVENTS"; }

}  // namespace

std::string substitutePlaceholders(const std::string& line, const PlaceholderValues& v, const std::tm& now,
                                   RegionalFormats& regional) {
  // Only the tokens the line holds are worked out: the clock and the number
  // texts cost something, and most lines ask for two or three values.
  const auto value = [&](std::size_t token) -> std::string {
    const char separator = regional.decimalSeparator();
    switch (token) {
      case 0: return v.strLatDegree;
      case 1: return v.strLatMinutes;
      case 2: return v.strLatSecounds;
      case 3: return v.strLatDirection;
      case 4: return v.strLonDegree;
      case 5: return v.strLonMinutes;
      case 6: return v.strLonSecounds;
      case 7: return v.strLonDirection;
      case 8: return v.strDecLatSign;
      case 9: return v.strDecLatDegree;
      case 10: return v.strDecLatFractional;
      case 11: return v.strDecLonSign;
      case 12: return v.strDecLonDegree;
      case 13: return v.strDecLonFractional;
      case 14: return v.eastings;
      case 15: return v.northings;
      case 16: return v.callsign;
      case 17: return regional.timeText(now);
      case 18: return regional.shortDateText(now);
      case 19: return std::to_string(v.direction);
      case 20: return generalNumberText(v.speed_mph, separator);
      case 21: return generalNumberText(v.speed_kmh, separator);
      case 22: return generalNumberText(v.height_m, separator);
      default: return generalNumberText(v.height_ft, separator);
    }
  };
  static constexpr std::string_view kTokens[] = {
      "$strLatDegree$",     "$strLatMinutes$",      "$strLatSecounds$", "$strLatDirection$",
      "$strLonDegree$",     "$strLonMinutes$",      "$strLonSecounds$", "$strLonDirection$",
      "$strDecLatSign$",    "$strDecLatDegree$",    "$strDecLatFractional$",
      "$strDecLonSign$",    "$strDecLonDegree$",    "$strDecLonFractional$",
      "$eastings$",         "$northings$",          "$callsign$",       "$time$",
      "$date$",             "$direction$",          "$speed_mph$",      "$speed_kmh$",
      "$height_m$",         "$height_ft$",
  };

  // One pass from left to right: a value is written out once and never read
  // again for tokens, so text from the air cannot call up the clock or
  // another value.
  std::string out;
  out.reserve(line.size());
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t dollar = line.find('$', at);
    if (dollar == std::string::npos) break;
    out.append(line, at, dollar - at);
    std::size_t matched = std::size(kTokens);
    for (std::size_t t = 0; t < std::size(kTokens) && matched == std::size(kTokens); ++t) {
      if (line.compare(dollar, kTokens[t].size(), kTokens[t]) == 0) matched = t;
    }
    if (matched == std::size(kTokens)) {
      out += '$';
      at = dollar + 1;
      continue;
    }
    out += escapeForNotation(value(matched));
    at = dollar + kTokens[matched].size();
  }
  out.append(line, std::min(at, line.size()));
  return out;
}

void MacroRunner::logMacroDebug(const std::string& text) {
  if (debugMenu_.checked()) debugWindow_.addDebug(text);
}

bool MacroRunner::runMapMacro(const PlaceholderValues& values) {
  selectedMapProgram_ = combo1_.selectedIndex();
  status_.setText("");
  stopRequested_ = false;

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
  lastYield_ = services_.clock.steadyNow();
  for (std::string line : std::get<std::vector<std::string>>(read)) {
    // A yield may have let Exit, the host's closing or Escape run.
    if (services_.ending.requested()) break;
    if (!keepGoing()) {
      status_.setText(std::string("Error ") + kMacroStopped);
      break;
    }
    if (const auto error = runMacroLine(line, values)) {
      status_.setText("Error " + *error);
      break;
    }
  }
  return true;
}

bool MacroRunner::keepGoing() {
  constexpr auto kYieldEvery = std::chrono::milliseconds(100);
  if (!stopRequested_ && !services_.ending.requested() && services_.clock.steadyNow() - lastYield_ >= kYieldEvery) {
    services_.eventLoop.yield();
    lastYield_ = services_.clock.steadyNow();
  }
  return !stopRequested_ && !services_.ending.requested();
}

std::optional<std::string> MacroRunner::runMacroLine(std::string& line, const PlaceholderValues& values) {
  if (isBlankLine(line)) return std::nullopt;
  if (isYieldLine(line)) {
    services_.eventLoop.yield();
    lastYield_ = services_.clock.steadyNow();
    return std::nullopt;
  }
  line = substitutePlaceholders(line, values, services_.clock.now(), services_.regional);
  logMacroDebug(line);
  const auto keys = parseKeyNotation(line);
  if (const auto* error = std::get_if<NotationError>(&keys)) return error->message;
  const auto sent = services_.driver.sendKeys(std::get<std::vector<KeyAction>>(keys), [this] { return keepGoing(); });
  if (stopRequested_) return std::string(kMacroStopped);
  return sent;
}

}  // namespace orvanta
