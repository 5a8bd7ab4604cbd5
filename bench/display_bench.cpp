// The Display pipeline without a real window (values worked out per station,
// macro substituted and parsed, keys handed to a recording driver), and typing
// speed through the X11 driver into a real window. The typing benchmarks run
// only with a display:
//   xvfb-run -a dbus-run-session -- build/bin/orvanta_bench_display

#include "../tests/fakes/FakePlatform.h"
#include "../tests/fakes/TempDir.h"
#include "app/AddOn.h"
#include "mapmacro/KeyNotation.h"
#include "platform/RoutedMapWindowDriver.h"
#include "platform/x11/X11MapWindowDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <thread>
#include <unistd.h>

using namespace orvanta;

namespace {

// `map` picks the row: 1 plays the macro into a recording driver; 0 is the
// host-only row, which works out the values and plays nothing.
// `watched`: the macro's folder gives notice of changes, as on a desktop;
// else the file's stamp is looked at for every Display.
void displayStations(benchmark::State& state, int map, bool watched = true) {
  testing::TempDir dir;
  dir.write("orvanta.mps", "map.mac|Map|Map Window\r\n");
  dir.write("map.mac",
            "%vg\r\nDOEVENTS\r\n{TAB}$strDecLatSign$$strDecLatDegree$.$strDecLatFractional${TAB}"
            "$strDecLonSign$$strDecLonDegree$.$strDecLonFractional${ENTER}\r\n$callsign$ $eastings$ $northings$ "
            "$height_m$ $speed_kmh$ $time$\r\n");
  // A macro file written a moment ago is read again for every Display.
  std::filesystem::last_write_time(dir.file("map.mac"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  dir.write("orvanta.ini", "MAP=" + std::to_string(map) + "\r\n");
  testing::FakePlatform fakes;
  fakes.fileWatch.gives = watched;
  testing::FakeHost& host = fakes.host;
  for (int i = 0; i < 100; ++i) {
    const std::string call = "G4A" + std::to_string(100 + i);
    host.stationLines.push_back(" " + call + "      />        51." + std::to_string(10 + i % 50) + ".45N  00" +
                                std::to_string(i % 2) + ".07.50W");
    HostStation s;
    s.Callsign = call;
    s.Altitude = 45.7f;
    s.Speed = 10.f;
    s.Course = 270;
    host.stations[call] = s;
  }
  fakes.mapWindow.titles = {"Map Window"};
  AddOn addOn(fakes.services(), dir.path());
  addOn.startUp();
  std::int16_t line = 0;
  for (auto _ : state) {
    addOn.stationLines.select(line);
    addOn.displayPressed();
    line = static_cast<std::int16_t>((line + 1) % 100);
    if (fakes.mapWindow.sent.size() > 10000) fakes.mapWindow.sent.clear();
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_DisplayPipeline(benchmark::State& state) { displayStations(state, 1); }
BENCHMARK(BM_DisplayPipeline)->Unit(benchmark::kMicrosecond);
void BM_DisplayValues(benchmark::State& state) { displayStations(state, 0); }
BENCHMARK(BM_DisplayValues)->Unit(benchmark::kMicrosecond);
void BM_DisplayPipelineUnwatched(benchmark::State& state) { displayStations(state, 1, false); }
BENCHMARK(BM_DisplayPipelineUnwatched)->Unit(benchmark::kMicrosecond);

pid_t target = 0;
MapWindowDriver* driver = nullptr;

// One Display's typing: the window activated (known from the last time),
// its line selected and replaced by the text, until the program has read it.
void typeText(benchmark::State& state) {
  std::string text = "^a";
  for (int i = 0; i < state.range(0); ++i) text += static_cast<char>('a' + i % 26);
  const auto keys = std::get<std::vector<KeyAction>>(parseKeyNotation(text));
  for (auto _ : state) {
    if (!driver->activateWindow("Orvanta Typing Bench")) {
      state.SkipWithError("the window could not be activated");
      break;
    }
    if (const auto error = driver->sendKeys(keys)) {
      state.SkipWithError(error->c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A macro whose first line opens a dialog and whose second types into it,
// as a "go to" macro does: the wait for the dialog between the lines is in
// the figure. `closing` ends the second line and closes the dialog.
void typeMacro(benchmark::State& state, const std::string& title, const std::vector<std::string>& lines) {
  std::vector<std::vector<KeyAction>> parsed;
  for (const auto& line : lines) parsed.push_back(std::get<std::vector<KeyAction>>(parseKeyNotation(line)));
  for (auto _ : state) {
    if (!driver->activateWindow(title)) {
      state.SkipWithError("the window could not be activated");
      break;
    }
    for (const auto& keys : parsed) {
      if (const auto error = driver->sendKeys(keys)) {
        state.SkipWithError(error->c_str());
        return;
      }
    }
  }
}

// Viking started in a fresh home, for a Display of its shipped macro end to
// end: Alt+V, G opens "Go to Lat/Lon", then the two numbers and Enter.
pid_t startViking(const std::string& home) {
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    std::filesystem::create_directories(home + "/.config/viking");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    execlp("viking", "viking", static_cast<char*>(nullptr));
    _exit(1);
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  X11MapWindowDriver x11;
  if (std::getenv("DISPLAY") && x11.isAvailable()) {
    target = fork();
    if (target == 0) {
      // Its report of every key would time the terminal, not the typing.
      if (!std::getenv("ORVANTA_BENCH_SHOW_KEYS")) freopen("/dev/null", "w", stdout);
      const std::string program = std::string(ORVANTA_KEY_TARGET);
      execl(program.c_str(), program.c_str(), "Orvanta Typing Bench", static_cast<char*>(nullptr));
      _exit(1);
    }
    for (int i = 0; i < 200 && x11.findWindows("Orvanta Typing Bench").empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (x11.activateWindow("Orvanta Typing Bench")) {
      driver = &x11;
      benchmark::RegisterBenchmark("BM_TypeThroughX11", typeText)
          ->Arg(10)
          ->Arg(100)
          ->Arg(1000)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("BM_DialogMacroThroughX11", [](benchmark::State& state) {
        typeMacro(state, "Orvanta Typing Bench", {"%g", "51.5075{TAB}-0.125{ESC}"});
      })->Unit(benchmark::kMillisecond);
    }
  }
  // On a Wayland desktop (scripts/wayland-session.sh): the same into a native window.
  // One connection only: on KWin, with a second one open, the first could not activate the window.
  RoutedMapWindowDriver wayland(KeyRoute::Wayland);
  if (!driver && std::getenv("WAYLAND_DISPLAY")) {
    target = fork();
    if (target == 0) {
      if (!std::getenv("ORVANTA_BENCH_SHOW_KEYS")) freopen("/dev/null", "w", stdout);
      setenv("QT_QPA_PLATFORM", "wayland", 1);
      const std::string program = std::string(ORVANTA_KEY_TARGET);
      execl(program.c_str(), program.c_str(), "Orvanta Typing Bench", static_cast<char*>(nullptr));
      _exit(1);
    }
    bool activated = false;
    for (int i = 0; i < 50 && !activated; ++i) {
      activated = wayland.activateWindow("Orvanta Typing Bench");
      if (!activated) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!activated) {
      std::fprintf(stderr, "no Wayland typing figures: the target was not activated (routes: %s)\n",
                   wayland.routesOffered().c_str());
    } else {
      driver = &wayland;
      benchmark::RegisterBenchmark("BM_TypeThroughWayland", typeText)
          ->Arg(10)
          ->Arg(100)
          ->Arg(1000)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("BM_DialogMacroThroughWayland", [](benchmark::State& state) {
        typeMacro(state, "Orvanta Typing Bench", {"%g", "51.5075{TAB}-0.125{ESC}"});
      })->Unit(benchmark::kMillisecond);
    }
  }
  pid_t viking = 0;
  const testing::TempDir vikingHome;
  if (driver && std::system("command -v viking > /dev/null") == 0) {
    viking = startViking(vikingHome.path());
    for (int i = 0; i < 400 && x11.findWindows("Untitled - Viking").empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Ready once its window is up and it has settled in.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (!x11.findWindows("Untitled - Viking").empty()) {
      benchmark::RegisterBenchmark("BM_VikingMacroThroughX11", [](benchmark::State& state) {
        typeMacro(state, "Untitled - Viking", {"%vg", "{TAB}51.5075{TAB}-0.125{ENTER}"});
      })->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (target > 0) kill(target, SIGTERM);
  if (viking > 0) kill(viking, SIGTERM);
  return 0;
}
