/*
 * Keeps the latest report of each name in two ordered maps, one for stations and one for
 * everything else. Reports come in through apply, which updates, removes or ignores and hands back
 * a copy for the caller to announce. Two counters serve caches: a revision for each entry and a
 * change count for the whole store. Neither is ever reset, so a name that is removed and heard
 * again cannot match an old revision.
 */
#include "store/StationStore.h"

namespace orvanta::host {

HostStation StoredStation::toHostStation() const {
  HostStation s;
  s.Callsign = callsign;
  s.Latitude = latitudeMinutes;
  s.Longitude = longitudeMinutes;
  s.Speed = speedKnots;
  s.Course = course;
  s.Altitude = altitudeMetres;
  return s;
}

StationStore::Applied StationStore::apply(const aprs::PositionReport& report, std::int64_t now) {
  using Kind = aprs::PositionReport::Kind;
  const bool isObject = report.kind != Kind::Station;
  auto& list = isObject ? objects_ : stations_;

  if (report.killed) {
    const auto it = list.find(report.name);
    if (it == list.end()) return {};
    // Copied first, because the erase destroys the entry.
    Applied removed{Applied::What::ObjectRemoved, it->second};
    list.erase(it);
    ++changes_;
    return removed;
  }

  // Creates the entry when the name is new; otherwise fields this report lacks keep their old
  // values.
  StoredStation& s = list[report.name];
  s.callsign = report.name;
  s.isObject = isObject;
  s.symbolTable = report.symbolTable;
  s.symbolCode = report.symbolCode;
  s.lastHeard = now;
  s.revision = nextRevision_++;
  ++changes_;
  if (report.latitude && report.longitude) {
    s.hasPosition = true;
    s.locator.clear();
    // Degrees become minutes of arc: 51.5 is stored as 3090.
    s.latitudeMinutes = static_cast<float>(*report.latitude * 60.0);
    s.longitudeMinutes = static_cast<float>(*report.longitude * 60.0);
    s.course = static_cast<std::int16_t>(report.course.value_or(0));
    s.speedKnots = report.speedKnots ? static_cast<float>(*report.speedKnots) : kNoValue;
    s.altitudeMetres = report.altitudeMetres ? static_cast<float>(*report.altitudeMetres) : kNoValue;
  } else if (!report.locator.empty() && !s.hasPosition) {
    // A locator is far coarser than a position: it only stands in until one arrives.
    s.locator = report.locator;
  }
  return {isObject ? Applied::What::ObjectHeard : Applied::What::StationHeard, s};
}

std::optional<StoredStation> StationStore::find(const std::string& callsign) const {
  if (const auto it = stations_.find(callsign); it != stations_.end()) return it->second;
  if (const auto it = objects_.find(callsign); it != objects_.end()) return it->second;
  return std::nullopt;
}

bool StationStore::remove(const std::string& callsign) {
  // The second erase runs only if the first found nothing, so a name in both lists loses its
  // station first and its object on the next call.
  const bool removed = stations_.erase(callsign) > 0 || objects_.erase(callsign) > 0;
  if (removed) ++changes_;
  return removed;
}

void StationStore::clear() {
  ++changes_;
  stations_.clear();
  objects_.clear();
}

std::vector<std::string> StationStore::expire(std::int64_t now, std::int64_t maxAgeSeconds) {
  std::vector<std::string> removed;
  for (auto* list : {&stations_, &objects_}) {
    for (auto it = list->begin(); it != list->end();) {
      // An entry of exactly the maximum age stays: with 3600 seconds allowed, it goes at 3601.
      if (now - it->second.lastHeard > maxAgeSeconds) {
        removed.push_back(it->first);
        it = list->erase(it);
        ++changes_;
      } else {
        ++it;
      }
    }
  }
  return removed;
}

}  // namespace orvanta::host
