/*
 * Times single coordinate conversions and, at the other end of the scale, the building of one
 * large KML text. Results go through DoNotOptimize, as the compiler could otherwise drop work
 * whose outcome nobody reads. The KML benchmark builds its stations and tracks before the timed
 * loop, so only the text is measured.
 */
#include "geo/BritishGrid.h"
#include "geo/PositionText.h"
#include "tracking/TrackExport.h"

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

void BM_DecimalToText(benchmark::State& state) {
  double value = 51.502;
  for (auto _ : state) {
    benchmark::DoNotOptimize(orvanta::convertDecimaltoLatORLon(value, true, true));
    // The input changes on each iteration, so the conversion cannot be worked out once and reused;
    // ten million iterations move it by one degree.
    value += 1e-7;
  }
}
BENCHMARK(BM_DecimalToText);

void BM_TextToDecimal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvanta::convertLatORLontoDecimal("051.30.12W"));
}
BENCHMARK(BM_TextToDecimal);

void BM_Locator(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(orvanta::locatorToPosition("IO91WM"));
}
BENCHMARK(BM_Locator);

void BM_Grid(benchmark::State& state) {
  float e = 0.f;
  float n = 0.f;
  for (auto _ : state) {
    orvanta::convertLatLonToApproximateGrid(-0.125f, 51.5f, e, n);
    benchmark::DoNotOptimize(e);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Grid);

// What the live KML link serves for a busy list: 10,000 stations and 100
// tracks of 1001 points.
void BM_LiveKml(benchmark::State& state) {
  std::vector<orvanta::StationMark> stations;
  for (int i = 0; i < 10000; ++i) {
    stations.push_back({"G" + std::to_string(i) + "ABC-9", 50.0 + i * 1e-4, -1.0 - i * 1e-4});
  }
  std::vector<std::unique_ptr<orvanta::TrackedStation>> tracks;
  // Plain pointers to stations that `tracks` owns. Each station has its own heap allocation, so
  // they stay valid when `tracks` grows.
  std::vector<const orvanta::TrackedStation*> tracked;
  for (int t = 0; t < 100; ++t) {
    auto track = std::make_unique<orvanta::TrackedStation>();
    track->callsign = "M" + std::to_string(t) + "XYZ-7";
    track->inUse = -1;
    track->waypointCount = orvanta::TrackedStation::kMaxWaypoints;
    for (std::size_t p = 0; p < orvanta::TrackedStation::kMaxWaypoints; ++p) {
      // Each point lies 0.0001 degrees north of the last and one second later, and neighbouring
      // tracks are 0.001 degrees apart in longitude.
      track->waypoints[p] = {51.0 + static_cast<double>(p) * 1e-4, -0.5 + t * 1e-3, 100.f, 30.f,
                             1700000000 + static_cast<std::int64_t>(p)};
    }
    // Take the pointer before the move on the next line, which leaves `track` null.
    tracked.push_back(track.get());
    tracks.push_back(std::move(track));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string kml = orvanta::liveKmlText(stations, tracked, 255, 5, true);
    bytes = kml.size();
    benchmark::DoNotOptimize(kml.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LiveKml)->Unit(benchmark::kMillisecond);

}  // namespace
