#include "mapmacro/DisplayPipeline.h"

#include "common/Numbers.h"
#include "common/Text.h"
#include "geo/BritishGrid.h"
#include "geo/PositionText.h"
#include "stations/StationLine.h"

#include <algorithm>

namespace orvanta {

namespace {

constexpr std::size_t kGridTextLength = 6;

}  // namespace

std::string heldBackText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " station" : " stations") + " will be shown on the map when you pause";
}

void DisplayPipeline::displaySelectedStation() { displayLine(p_.list.selectedText()); }

void DisplayPipeline::displayLine(const std::string& line, Request request, const std::optional<Lookup>& lookup) {
  if (isBlankLine(line) || p_.ending.requested()) return;
  const std::uint64_t order = ++asked_;
  if (running_) {
    waiting_.push_back({line, request, lookup, order});
    return;
  }
  running_ = true;
  display({line, request, lookup, order});
  playWaiting();
}

void DisplayPipeline::playWaiting() {
  while (!waiting_.empty() && !p_.ending.requested()) {
    const Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    display(next);
  }
  waiting_.clear();
  running_ = false;
}

void DisplayPipeline::playHeldBack() {
  if (running_ || held_.empty() || p_.ending.requested() || userBusy()) return;
  running_ = true;
  // Each one checks again: the user may have begun to type during the last.
  while (!held_.empty() && !p_.ending.requested() && !userBusy()) {
    const std::uint64_t order = held_.front().order;
    values_ = held_.front().values;
    held_.erase(held_.begin());
    p_.runner.runMapMacro(values_, MacroRunner::Focus::GiveBack);
    if (p_.runner.disturbed()) {
      holdBack(values_, order);
      break;
    }
    dropHeldBefore(values_.callsign, order);
  }
  sayHeldBack();
  playWaiting();
}

void DisplayPipeline::holdBack(const PlaceholderValues& values, std::uint64_t order) {
  const auto same =
      std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.values.callsign == values.callsign; });
  if (same == held_.end()) {
    held_.push_back({values, order});
  } else if (order > same->order) {
    *same = {values, order};
  }
  if (p_.heldBack) p_.heldBack();
}

bool DisplayPipeline::dropHeldBefore(const std::string& callsign, std::uint64_t order) {
  return std::erase_if(held_, [&](const Held& h) { return h.values.callsign == callsign && h.order < order; }) > 0;
}

void DisplayPipeline::sayHeldBack() {
  if (held_.empty()) {
    if (!heldSaid_.empty() && p_.statusLine.text() == heldSaid_) p_.statusLine.setText("");
    heldSaid_.clear();
    return;
  }
  heldSaid_ = heldBackText(held_.size());
  p_.statusLine.setText(heldSaid_);
}

void DisplayPipeline::stop() {
  p_.runner.stop();
  waiting_.clear();
  held_.clear();
  sayHeldBack();
  stopAll_ = true;
}

void DisplayPipeline::displayAllStations() {
  stopAll_ = false;
  p_.stations.saveListIndex();
  LineFinder& finder = p_.stations.finder();
  const std::vector<std::string> lines = p_.list.lines();
  const std::vector<LineRef> refs = finder.refs();
  for (std::size_t i = 0; i < lines.size() && !p_.ending.requested() && !stopAll_; ++i) {
    // A station the host has dropped meanwhile is shown as it stood.
    const std::int16_t now = refs[i].callsign.empty() ? std::int16_t{-1} : finder.find(refs[i]);
    displayLine(now >= 0 ? p_.list.line(now) : lines[i], Request::User);
  }
  // With no line selected before, or gone, the last one is left selected.
  if (!p_.stations.restoreListIndex() && p_.list.count() > 0) {
    p_.list.select(static_cast<std::int16_t>(p_.list.count() - 1));
  }
}

void DisplayPipeline::display(const Waiting& what) {
  if (!translateAndPlay(what)) p_.statusLine.setText(kTranslationError);
}

bool DisplayPipeline::splitPositionText(const std::string& text, std::string& degree, std::string& minutes,
                                        std::string& hundredths, std::string& direction) {
  const std::size_t first = text.find('.');
  if (first == std::string::npos) return false;
  const std::string r = text.substr(first + 1);
  const std::size_t second = r.find('.');
  if (second == std::string::npos) return false;
  const std::string s = r.substr(second + 1);
  degree = text.substr(0, first);
  minutes = r.substr(0, second);
  hundredths = s.substr(0, 2);
  direction = s.size() > 2 ? s.substr(2) : std::string();
  return true;
}

void DisplayPipeline::decimalTexts(float value, float& stored, std::string& sign, std::string& degree,
                                   std::string& fraction) {
  stored = static_cast<float>(roundToPlaces(value, 4));
  std::string text = generalNumberText(stored, p_.regional.decimalSeparator());
  std::replace(text.begin(), text.end(), ',', '.');
  std::erase(text, '-');
  sign = stored < 0 ? "-" : "";
  if (text.find('.') == std::string::npos) text += ".0000";
  const std::size_t point = text.find('.');
  degree = text.substr(0, point);
  fraction = text.substr(point + 1);
}

bool DisplayPipeline::translateAndPlay(const Waiting& what) {
  const std::string& line = what.line;
  const Request request = what.request;
  PlaceholderValues& v = values_;

  // The position texts, from the line's columns or from its locator.
  if (!isLocatorLine(line)) {
    v.latitudeText = lineLatitudeText(line);
    v.longitudeText = lineLongitudeText(line);
  } else {
    const auto position = locatorToPosition(lineLocator(line));
    if (!position) return false;
    v.latitudeText = position->latitudeText;
    v.longitudeText = position->longitudeText;
  }

  // Decimal degrees, for the grid.
  const float latitude = convertLatORLontoDecimal(v.latitudeText);
  const float longitude = convertLatORLontoDecimal(v.longitudeText);

  // Degrees, minutes, hundredths and direction, each as the line writes it.
  if (!splitPositionText(v.latitudeText, v.strLatDegree, v.strLatMinutes, v.strLatSecounds, v.strLatDirection)) {
    return false;
  }
  if (!splitPositionText(v.longitudeText, v.strLonDegree, v.strLonMinutes, v.strLonSecounds, v.strLonDirection)) {
    return false;
  }

  // Decimal degrees to 4 places. The number text follows the region, but map
  // programs read these with a point, so a decimal comma becomes one.
  decimalTexts(latitude, v.decimalLatitude, v.strDecLatSign, v.strDecLatDegree, v.strDecLatFractional);
  decimalTexts(longitude, v.decimalLongitude, v.strDecLonSign, v.strDecLonDegree, v.strDecLonFractional);

  // Grid eastings and northings; outside the grid's box the members keep their values.
  convertLatLonToApproximateGrid(longitude, latitude, v.eastingsMetres, v.northingsMetres);
  const char separator = p_.regional.decimalSeparator();
  v.eastings = generalNumberText(v.eastingsMetres, separator).substr(0, kGridTextLength);
  v.northings = generalNumberText(v.northingsMetres, separator).substr(0, kGridTextLength);

  // Height, speed and course as the host knows them; a host that does not answer is a failure.
  v.callsign = lineCallsign(line);
  mUivStation_ = HostStation{};
  mUivStation_.Callsign = v.callsign;
  v.waypointHeight = v.height_ft = v.height_m = v.speed_kmh = v.speed_mph = kNoValue;
  // Asked once per display: a beacon's handling may have asked just before.
  bool found = false;
  if (what.lookup && what.lookup->station.Callsign == v.callsign) {
    found = what.lookup->found;
    if (found) mUivStation_ = what.lookup->station;
  } else {
    found = p_.host.FindStation(mUivStation_);
  }
  if (found) {
    v.direction = mUivStation_.Course;
    if (mUivStation_.Altitude == kNoValue) {
      v.waypointHeight = kNoValue;
    } else {
      v.height_ft = static_cast<float>(roundToPlaces(mUivStation_.Altitude / kMetresPerFoot, 0));
      v.height_m = static_cast<float>(roundToPlaces(mUivStation_.Altitude, 0));
      v.waypointHeight = p_.asFeet() ? v.height_ft : v.height_m;
    }
    if (mUivStation_.Speed != kNoValue) {
      const double knots = mUivStation_.Speed;
      v.speed_mph = static_cast<float>(roundToPlaces(knotsToMph(knots), 1));
      v.speed_kmh = static_cast<float>(roundToPlaces(knotsToKmh(knots), 1));
    }
    if (p_.displayed) p_.displayed(mUivStation_);
  } else if (!p_.host.reachable()) {
    // Not a translation fault: the position was fine, the host was not there.
    p_.statusLine.setText(kHostSilentError);
    return true;
  }

  // The trace for the debug window, written out only while someone reads it.
  if (p_.runner.tracing()) {
    p_.runner.logMacroDebug(std::string(40, '>'));
    p_.runner.logMacroDebug("Macro run at " + p_.regional.generalDateTimeText(p_.clock.now()));
    p_.runner.logMacroDebug("Callsign [" + v.callsign + "]");
    p_.runner.logMacroDebug("Height [" + generalNumberText(v.waypointHeight, separator) + "]");
  }

  // A tracked station gets its waypoint before the macro plays.
  p_.tracked.recordWaypoint(line, v.decimalLatitude, v.decimalLongitude, v.waypointHeight, v.height_m,
                            p_.clock.utcSeconds());
  if (request == Request::User) return p_.runner.runMapMacro(v);
  // The keys wait for the user to pause; a later position of the same
  // station takes the place of this one.
  if (userBusy()) {
    holdBack(v, what.order);
  } else {
    const bool played = p_.runner.runMapMacro(v, MacroRunner::Focus::GiveBack);
    if (!p_.runner.disturbed()) {
      if (dropHeldBefore(v.callsign, what.order)) sayHeldBack();
      return played;
    }
    // The person began to work while it played: it goes again at their pause.
    holdBack(v, what.order);
  }
  sayHeldBack();
  return true;
}

}  // namespace orvanta
