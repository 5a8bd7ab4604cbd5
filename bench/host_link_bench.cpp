// The host link over the session bus against the same calls on an in-process
// fake: a list reload of 32767 station and 32767 object lines, and a drawing
// pass of 101,000 segments. Run under a session bus:
//   dbus-run-session -- build/bin/orvanta_bench_host_link

#include "../tests/fakes/FakeHost.h"
#include "../tests/fakes/FakeServices.h"
#include "stations/StationLine.h"
#include "tracking/TrackDrawing.h"
#include "tracking/TrackedStations.h"
#include "host/dbus/DBusHostClient.h"
#include "hostlink/HostProtocol.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

using namespace orvanta;

namespace {

// The largest value of std::int16_t, the type that counts and indexes station lines in reloadList.
constexpr int kLines = 32767;
constexpr int kSegments = 101000;

// Fetches station lines one call at a time but all object lines in a single call, so over the bus
// the station half costs a round trip per line. Returns the total size in bytes, which lets the
// fake and bus runs be checked against each other; absent object lines add nothing.
std::size_t reloadList(HostAutomation& host) {
  std::size_t total = 0;
  const std::int16_t count = host.StationLineCount();
  for (std::int16_t i = 0; i < count; ++i) total += host.StationLine(i).size();
  if (const auto objects = host.ObjectLines()) {
    for (const auto& line : *objects) total += line.size();
  }
  return total;
}

void drawPass(HostMap& map) {
  map.SetLineWidth(5);
  for (int i = 0; i < kSegments; ++i) {
    // The start position repeats every 1000 segments: segment 1001 has f = 1 and runs from -59 to
    // -58, as segment 1 does.
    const auto f = static_cast<float>(i % 1000);
    map.DrawLine(-60.f + f, 3000.f, -59.f + f, 3001.f, 255, 0);
  }
}

// One host shared by the fake benchmarks, built on the first call and kept until exit. Numbering
// from 100000 gives every callsign the same width, so all lines are equally long.
testing::FakeHost& fake() {
  static testing::FakeHost host = [] {
    testing::FakeHost h;
    for (int i = 0; i < kLines; ++i) {
      h.stationLines.push_back(" S" + std::to_string(100000 + i) +
                               "     />        51.30.00N  000.07.50W     12.3  045  12/12 10:00:00");
    }
    h.objectLines = h.stationLines;
    return h;
  }();
  return host;
}

// Set by main before the benchmarks run; the bus benchmarks use it without a null test.
DBusHostClient* client = nullptr;

void BM_ListReload_Fake(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bytes = reloadList(fake()));
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ListReload_Fake)->Unit(benchmark::kMillisecond);

void BM_ListReload_DBus(benchmark::State& state) {
  std::size_t bytes = 0;
  int failed = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bytes = reloadList(*client));
    if (!client->reachable()) ++failed;
  }
  // A reload that failed would look fast: these show that none did.
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["failed"] = failed;
}
BENCHMARK(BM_ListReload_DBus)->Unit(benchmark::kMillisecond);

void BM_DrawPass_Fake(benchmark::State& state) {
  for (auto _ : state) {
    // The fake records what is drawn, so without this the record would grow by a whole pass on
    // each iteration.
    fake().drawings.clear();
    drawPass(fake());
    benchmark::DoNotOptimize(fake().drawings.size());
  }
}
BENCHMARK(BM_DrawPass_Fake)->Unit(benchmark::kMillisecond);

void BM_DrawPass_DBus(benchmark::State& state) {
  for (auto _ : state) {
    // Lines may still be waiting in the client's batch after this, hence the flush before the call
    // that waits for an answer.
    drawPass(client->MapInterface());
    client->flushDrawings();
    // A call with a reply: the host has taken the whole pass when it answers.
    client->ClearDrawings();
  }
}
BENCHMARK(BM_DrawPass_DBus)->Unit(benchmark::kMillisecond);

// 101 tracked stations of 1001 waypoints each: the largest table there is.
TrackedStations& fullTable() {
  // These come before the table because it is constructed from them. Function statics are
  // destroyed in reverse order, so they also outlive it.
  static testing::FakeHost host;
  static testing::FakeDialogs dialogs;
  static testing::FakeEventLoop events;
  static TextControl status;
  static TrackingToolbar toolbar(host, status);
  static TrackedStations table = [] {
    TrackedStations t(host, toolbar, status, dialogs, events);
    return t;
  }();
  // A static initialiser runs once, so the table is filled on the first call and both track
  // benchmarks then draw the same one.
  static const bool filled = [] {
    for (int s = 0; s < TrackedStations::kSlots; ++s) {
      const std::string callsign = "T" + std::to_string(s);
      table.addStationToTracking(callsign);
      const std::string line = beaconLine(callsign, "51.30.00N", "000.07.50W");
      for (int w = 0; w < 1001; ++w) {
        // Latitude climbs from 50 to 51 along each track, and stations lie 0.01 degrees apart.
        // 1001 waypoints have 1000 gaps between them, and 101 such tracks give 101,000, the number
        // in kSegments.
        table.recordWaypoint(line, 50.f + static_cast<float>(w) * 0.001f, -2.f + static_cast<float>(s) * 0.01f,
                             static_cast<float>(100 + w % 50));
      }
    }
    return true;
  }();
  (void)filled;
  return table;
}

void BM_TrackPass_Fake(benchmark::State& state) {
  // Fetched before the loop so that filling the table is not timed.
  TrackedStations& table = fullTable();
  for (auto _ : state) {
    fake().drawings.clear();
    drawTracks(table, fake(), TrackStyle{1, 4, true});
    benchmark::DoNotOptimize(fake().drawings.size());
  }
}
BENCHMARK(BM_TrackPass_Fake)->Unit(benchmark::kMillisecond);

void BM_TrackPass_DBus(benchmark::State& state) {
  TrackedStations& table = fullTable();
  for (auto _ : state) {
    drawTracks(table, client->MapInterface(), TrackStyle{1, 4, true});
    client->ClearDrawings();  // sends the batch first; the reply means the host has it all
  }
}
BENCHMARK(BM_TrackPass_DBus)->Unit(benchmark::kMillisecond);

}  // namespace

// Starts a real host process, waits for its name on the bus, and only then creates the client and
// runs the benchmarks. The application object comes first because Qt's bus and process classes
// rely on it.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!QDBusConnection::sessionBus().isConnected()) {
    std::fprintf(stderr, "needs a session bus: dbus-run-session -- %s\n", argv[0]);
    return 1;
  }
  QProcess host;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Lets the host start where there is no display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  host.setProcessEnvironment(env);
  // The host is asked for kLines made-up stations, the same number as the fake holds, so the two
  // reload figures compare like with like.
  host.start(QCoreApplication::applicationDirPath() + "/orvanta-host",
             {"--feed", "none", "--no-window", "--synthetic", QString::number(kLines)});
  // At most 500 looks 20 ms apart, about 10 seconds; after that the run goes on either way.
  for (int i = 0;
       i < 500 && !QDBusConnection::sessionBus().interface()->isServiceRegistered(hostlink::kBusService).value(); ++i) {
    QThread::msleep(20);
  }
  DBusHostClient link;
  // `link` lives on main's stack, so the pointer is good for as long as the benchmarks run.
  client = &link;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  host.terminate();
  // Gives the host 3 seconds to leave by itself; QProcess kills a process still running when it is
  // destroyed.
  host.waitForFinished(3000);
  return 0;
}
