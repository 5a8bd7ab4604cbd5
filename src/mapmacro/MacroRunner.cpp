#include "mapmacro/MacroRunner.h"

#include "common/Numbers.h"
#include "common/Text.h"
#include "common/TextFile.h"
#include "geo/OsGrid.h"
#include "geo/Utm.h"
#include "mapmacro/KeyNotation.h"

#include <algorithm>

namespace orvanta {

namespace {

bool isYieldLine(const std::string& line) { return toUpperAscii(trimSpaces(line)) == "DOEVENTS"; }

// The 24 placeholders: a text member written as it is, or a value worked out
// (from the clock, or a number in the region's format) only when a line asks
// for it.
using Worked = std::string (*)(const PlaceholderValues&, const std::tm&, RegionalFormats&);
struct Placeholder {
  std::string_view token;
  std::string PlaceholderValues::*text = nullptr;
  Worked worked = nullptr;
};

std::string numberText(float value, RegionalFormats& regional) {
  return generalNumberText(value, regional.decimalSeparator());
}

std::string gridRef(const PlaceholderValues& v, int figures) {
  const auto grid = toAccurateOsGrid(v.decimalLatitude, v.decimalLongitude);
  return grid ? osGridReference(*grid, figures) : std::string();
}

const Placeholder kPlaceholders[] = {
    {"$strLatDegree$", &PlaceholderValues::strLatDegree},
    {"$strLatMinutes$", &PlaceholderValues::strLatMinutes},
    {"$strLatSecounds$", &PlaceholderValues::strLatSecounds},
    {"$strLatDirection$", &PlaceholderValues::strLatDirection},
    {"$strLonDegree$", &PlaceholderValues::strLonDegree},
    {"$strLonMinutes$", &PlaceholderValues::strLonMinutes},
    {"$strLonSecounds$", &PlaceholderValues::strLonSecounds},
    {"$strLonDirection$", &PlaceholderValues::strLonDirection},
    {"$strDecLatSign$", &PlaceholderValues::strDecLatSign},
    {"$strDecLatDegree$", &PlaceholderValues::strDecLatDegree},
    {"$strDecLatFractional$", &PlaceholderValues::strDecLatFractional},
    {"$strDecLonSign$", &PlaceholderValues::strDecLonSign},
    {"$strDecLonDegree$", &PlaceholderValues::strDecLonDegree},
    {"$strDecLonFractional$", &PlaceholderValues::strDecLonFractional},
    {"$eastings$", &PlaceholderValues::eastings},
    {"$northings$", &PlaceholderValues::northings},
    {"$callsign$", &PlaceholderValues::callsign},
    {"$time$", nullptr,
     [](const PlaceholderValues&, const std::tm& now, RegionalFormats& r) { return r.timeText(now); }},
    {"$date$", nullptr,
     [](const PlaceholderValues&, const std::tm& now, RegionalFormats& r) { return r.shortDateText(now); }},
    {"$direction$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats&) { return std::to_string(v.direction); }},
    {"$speed_mph$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats& r) { return numberText(v.speed_mph, r); }},
    {"$speed_kmh$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats& r) { return numberText(v.speed_kmh, r); }},
    {"$height_m$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats& r) { return numberText(v.height_m, r); }},
    {"$height_ft$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats& r) { return numberText(v.height_ft, r); }},
    // Added later; the tokens above behave as they always have. Signed
    // decimal degrees with a point, whatever the regional settings.
    {"$decLat$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats&) { return fixedText(v.decimalLatitude, 6); }},
    {"$decLon$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats&) { return fixedText(v.decimalLongitude, 6); }},
    {"$locator$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats&) {
       return maidenheadLocator(v.decimalLatitude, v.decimalLongitude);
     }},
    // UTM on WGS84; empty beyond 80 S and 84 N.
    {"$utmZone$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats&) {
       const auto utm = toUtm(v.decimalLatitude, v.decimalLongitude);
       return utm ? std::to_string(utm->zone) + utm->band : std::string();
     }},
    {"$utmEasting$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats&) {
       const auto utm = toUtm(v.decimalLatitude, v.decimalLongitude);
       return utm ? fixedText(utm->easting, 0) : std::string();
     }},
    {"$utmNorthing$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats&) {
       const auto utm = toUtm(v.decimalLatitude, v.decimalLongitude);
       return utm ? fixedText(utm->northing, 0) : std::string();
     }},
    // National Grid references with letters; empty off the grid.
    {"$gridRef6$", nullptr, [](const PlaceholderValues& v, const std::tm&, RegionalFormats&) { return gridRef(v, 6); }},
    {"$gridRef8$", nullptr, [](const PlaceholderValues& v, const std::tm&, RegionalFormats&) { return gridRef(v, 8); }},
    {"$gridRef10$", nullptr,
     [](const PlaceholderValues& v, const std::tm&, RegionalFormats&) { return gridRef(v, 10); }},
};

}  // namespace

std::string substitutePlaceholders(const std::string& line, const PlaceholderValues& v, const std::tm& now,
                                   RegionalFormats& regional) {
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
    // Every token ends at the next "$": only tokens of that length compare.
    const std::size_t close = line.find('$', dollar + 1);
    const std::string_view candidate =
        close == std::string::npos ? std::string_view() : std::string_view(line).substr(dollar, close - dollar + 1);
    const auto* found = std::find_if(std::begin(kPlaceholders), std::end(kPlaceholders),
                                     [&](const Placeholder& p) { return p.token == candidate; });
    if (found == std::end(kPlaceholders)) {
      out += '$';
      at = dollar + 1;
      continue;
    }
    out += escapeForNotation(found->text ? v.*(found->text) : found->worked(v, now, regional));
    at = dollar + found->token.size();
  }
  out.append(line, std::min(at, line.size()));
  return out;
}

void MacroRunner::logMacroDebug(const std::string& text) {
  if (tracing()) debugWindow_.addDebug(text);
}

bool MacroRunner::runMapMacro(const PlaceholderValues& values, Focus focus) {
  selectedMapProgram_ = mapProgramChoice_.selectedIndex();
  status_.setText("");
  stopRequested_ = false;
  disturbed_ = false;
  const bool unattended = focus == Focus::GiveBack;
  const auto addOnInUse = [&] { return unattended && services_.addOnInUse && services_.addOnInUse(); };

  // Activation zone.
  if (selectedMapProgram_ < 0 || selectedMapProgram_ >= catalogue_.mapProgramCount()) return false;
  const MapProgram& row = catalogue_.mapPrograms()[static_cast<std::size_t>(selectedMapProgram_)];
  if (row.windowTitle == "UI-View32") {
    logMacroDebug("Map Window [UI-View32]");
    return true;
  }
  logMacroDebug("Map Window [" + row.windowTitle + "]");
  // Asked for just now, the user may be asked to help (a desktop that lets
  // no program raise another's window).
  const UserRequest user{[this](const std::string& text) { status_.setText(text); }, [this] { return keepGoing(); }};
  lastYield_ = services_.clock.steadyNow();
  if (addOnInUse()) {
    disturbed_ = true;
    return true;
  }
  if (!services_.driver.activateWindow(row.windowTitle, unattended ? nullptr : &user)) {
    if (unattended && services_.driver.disturbed()) {
      disturbed_ = true;
      return true;
    }
    std::string failed = "Failed calling window " + row.windowTitle;
    // Why no route reaches it, said once: the same text at every Display
    // would only be noise. What this attempt lacked is said each time.
    if (const std::string why = services_.driver.failure(); !why.empty()) {
      failed += ". " + why;
    } else if (const auto unreachable = services_.driver.unreachable(row.windowTitle);
               unreachable && !unreachableSaid_) {
      unreachableSaid_ = true;
      failed += ". " + *unreachable;
    } else {
      // Most often the program is not running, or its title has changed.
      failed +=
          ". Is " + row.displayName + " running, with a window whose title begins with \"" + row.windowTitle + "\"?";
    }
    status_.setText(failed);
    return true;
  }
  status_.setText("");  // what the user was asked to do is done
  // However the run ends, a macro nobody asked for gives the focus back,
  // and with it the keys the person typed meanwhile.
  struct FocusBack {
    MapWindowDriver* driver;
    ~FocusBack() {
      if (driver) driver->returnFocus();
    }
  } const focusBack{unattended ? &services_.driver : nullptr};
  if (const std::string route = services_.driver.routeText(); !route.empty()) logMacroDebug("Keys by " + route);

  // Playing zone. The file is read whole, so no file stays open while a
  // yield line lets other events run, and kept until it changes.
  const std::string path = joinPath(applicationDir_, row.macroFile);
  FileWatch* const watch = services_.fileWatch;
  const bool unchanged =
      watch && macro_.changes && *macro_.changes == watch->changes() && path == macro_.path && macro_.lines;
  if (!unchanged) {
    // Counted before the file is looked at: a change while it is read is
    // read at the next Display.
    const std::optional<std::uint64_t> changes =
        watch && watch->watch(path) ? std::optional(watch->changes()) : std::nullopt;
    const auto stamp = fileStamp(path);
    if (!stamp || stamp->recent || path != macro_.path || *stamp != macro_.stamp || !macro_.lines) {
      // A line of megabytes is a broken file, not keys to type for hours.
      auto read = readTextLines(path, kMaxHandEditedLine);
      if (const auto* error = std::get_if<FileError>(&read)) {
        macro_ = {};
        status_.setText("Error " + error->message);
        return true;
      }
      macro_.path = path;
      macro_.stamp = stamp.value_or(FileStamp{});
      macro_.lines =
          std::make_shared<const std::vector<std::string>>(std::move(std::get<std::vector<std::string>>(read)));
    }
    // A second write within the file system's clock step leaves the stamp
    // as it was, but moves the watch's count.
    macro_.changes = changes;
  }
  const std::shared_ptr<const std::vector<std::string>> lines = macro_.lines;
  lastYield_ = services_.clock.steadyNow();
  for (std::string line : *lines) {
    // A yield may have let Exit, the host's closing or Escape run.
    if (services_.ending.requested()) break;
    if (!keepGoing()) {
      status_.setText(std::string("Error ") + kMacroStopped);
      break;
    }
    if (addOnInUse()) {
      disturbed_ = true;
      break;
    }
    if (const auto error = runMacroLine(line, values)) {
      if (unattended && services_.driver.disturbed()) {
        disturbed_ = true;
      } else {
        status_.setText("Error " + *error);
      }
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
