/*
 * Plays both the host's automation interface and its map from plain public fields. A test fills
 * the lists and stations, the code under test calls the overrides, and the test then inspects the
 * recorded calls, tracked callsigns and drawings. Events run the other way: setEvents() stores the
 * handlers, and the test invokes them through events and mapEvents.
 */
#pragma once

// An in-process station host for tests and benchmarks: lists, stations and
// drawings held in memory, events raised by the test.

#include "host/HostAutomation.h"
#include "host/DrawBatch.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvanta::testing {

class FakeHost : public HostAutomation, public HostMap {
 public:
  std::vector<std::string> stationLines;
  // Starts as a present but empty list; a test assigns nullopt to exercise the case of no list at
  // all.
  std::optional<std::vector<std::string>> objectLines = std::vector<std::string>{};
  std::map<std::string, HostStation> stations;
  std::vector<std::string> tracked;
  std::vector<DrawCommand> drawings;
  int clearDrawingsCalls = 0;
  std::vector<bool> readyCalls;
  // Read by FindStation() and reachable() only; the other calls answer as usual when it is false.
  bool hostReachable = true;
  // Every call by name, in order, for tests of call sequences.
  std::vector<std::string> calls;

  HostAutomation::Events events;
  HostMap::Events mapEvents;
  // Runs after each beacon event the test raises, as the event loop runs
  // what the handler posted once the handler returns.
  std::function<void()> afterEvent;

  std::int16_t StationLineCount() override {
    calls.push_back("StationLineCount");
    // The count must fit 16 bits, so keep test lists to 32767 lines or fewer.
    return static_cast<std::int16_t>(stationLines.size());
  }
  // Not entered in calls. An index out of range, negative included, gives an empty string.
  std::string StationLine(std::int16_t index) override {
    return index >= 0 && static_cast<std::size_t>(index) < stationLines.size()
               ? stationLines[static_cast<std::size_t>(index)]
               : "";
  }
  std::optional<std::vector<std::string>> ObjectLines() override {
    calls.push_back("ObjectLines");
    return objectLines;
  }
  // The Callsign passed in is the key, and a hit overwrites the whole struct. On a miss or an
  // unreachable host the struct is left untouched, though the call is still logged.
  bool FindStation(HostStation& station) override {
    calls.push_back("FindStation " + station.Callsign);
    if (!hostReachable) return false;
    const auto it = stations.find(station.Callsign);
    if (it == stations.end()) return false;
    station = it->second;
    return true;
  }
  bool reachable() const override { return hostReachable; }
  HostMap& MapInterface() override { return *this; }
  void ClearTrackedCallsigns() override {
    calls.push_back("ClearTrackedCallsigns");
    tracked.clear();
  }
  std::int16_t AddTrackedCallsign(const std::string& callsign) override {
    calls.push_back("AddTrackedCallsign " + callsign);
    tracked.push_back(callsign);
    // Returns the new total, so the first callsign gives 1. Duplicates are stored again and
    // counted.
    return static_cast<std::int16_t>(tracked.size());
  }
  void ClearDrawings() override {
    calls.push_back("ClearDrawings");
    ++clearDrawingsCalls;
    drawings.clear();
  }
  void SetReady(bool ready) override {
    calls.push_back("SetReady");
    readyCalls.push_back(ready);
  }
  void setEvents(HostAutomation::Events e) override {
    events = std::move(e);
    // Only the two beacon handlers are wrapped; the other events reach their handlers without
    // afterEvent.
    events.NotifyBeacon = followed(std::move(events.NotifyBeacon));
    events.NotifyBeaconData = followed(std::move(events.NotifyBeaconData));
  }

  // Widths share one list with lines and labels, so a test can see which width was in force for a
  // line.
  void SetLineWidth(std::int16_t width) override { drawings.emplace_back(DrawLineWidth{width}); }
  void DrawLine(float lon1, float lat1, float lon2, float lat2, std::int32_t colour, std::int16_t reserved) override {
    drawings.emplace_back(DrawLineSegment{lon1, lat1, lon2, lat2, colour, reserved});
  }
  void DrawText(const std::string& text, float lon, float lat, std::int32_t colour, const std::string& font,
                std::int16_t size, bool transparent, bool bold, bool italic, bool underline) override {
    drawings.emplace_back(DrawLabel{text, lon, lat, colour, font, size, transparent, bold, italic, underline});
  }
  void setEvents(HostMap::Events e) override { mapEvents = std::move(e); }

 private:
  template <typename... Args>
  std::function<void(Args...)> followed(std::function<void(Args...)> handler) {
    // An unset handler stays unset, so testing it for emptiness still works.
    if (!handler) return handler;
    // afterEvent is looked up at each event, so a test may set it after setEvents(). The wrapper
    // holds this, so the fake must stay in place while its events are in use.
    return [this, handler](Args... args) {
      handler(args...);
      if (afterEvent) afterEvent();
    };
  }
};

}  // namespace orvanta::testing
