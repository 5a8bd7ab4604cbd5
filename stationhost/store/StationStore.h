#pragma once

// What the station host has heard: stations in one list, objects and items in
// another, each ordered by name so that list positions stay put while the
// list grows.

#include "aprs/AprsDecoder.h"
#include "host/HostAutomation.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::host {

struct StoredStation {
  std::string callsign;
  char symbolTable = '/';
  char symbolCode = '/';
  bool hasPosition = false;
  float latitudeMinutes = 0.0f;   // negative south
  float longitudeMinutes = 0.0f;  // negative west
  std::string locator;            // set when only a locator is known
  std::int16_t course = 0;
  float speedKnots = kNoValue;
  float altitudeMetres = kNoValue;
  std::int64_t lastHeard = 0;  // seconds since the epoch
  bool isObject = false;
  std::uint64_t revision = 0;  // new with every change, for caches of derived texts

  HostStation toHostStation() const;
};

class StationStore {
 public:
  struct Applied {
    enum class What { StationHeard, ObjectHeard, ObjectRemoved, Ignored };
    What what = What::Ignored;
    StoredStation station;  // as stored now (or as it was, when removed)
  };

  Applied apply(const aprs::PositionReport& report, std::int64_t now);

  const std::map<std::string, StoredStation>& stations() const { return stations_; }
  const std::map<std::string, StoredStation>& objects() const { return objects_; }

  // A station first, then an object of that name.
  std::optional<StoredStation> find(const std::string& callsign) const;
  bool remove(const std::string& callsign);
  void clear();
  // Removes what was last heard more than maxAgeSeconds ago; gives their names.
  std::vector<std::string> expire(std::int64_t now, std::int64_t maxAgeSeconds);
  // New with every change to either list: texts made from the lists stay
  // right while it holds.
  std::uint64_t changes() const { return changes_; }

 private:
  std::map<std::string, StoredStation> stations_;
  std::map<std::string, StoredStation> objects_;
  std::uint64_t nextRevision_ = 1;
  std::uint64_t changes_ = 0;
};

}  // namespace orvanta::host
