// Typing through the desktop's RemoteDesktop portal into the key target, a
// native Wayland program, on a GNOME desktop of its own:
//   scripts/wayland-session.sh --gnome build/bin/orvanta_bench_portal
// The portal's consent is given once, as a user would, before the figures.

#include "../tests/fakes/GnomeDesktop.h"
#include "../tests/fakes/ReportingProgram.h"
#include "mapmacro/KeyNotation.h"
#include "platform/portal/PortalKeyboard.h"
#include "platform/portal/PortalMapWindowDriver.h"
#include "platform/wayland/Keysyms.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <memory>

using namespace orvanta;

namespace {

// Global because a benchmark function is handed nothing but its State. main fills it before the
// benchmarks run and empties it afterwards.
std::unique_ptr<PortalMapWindowDriver> driver;
const UserRequest* user = nullptr;

// One Display's typing: the map program in front, its line selected and
// replaced by the text, every key handed to the desktop.
void typeText(benchmark::State& state) {
  std::string text = "^a";
  // The letters start again after z, so index 26 types another a. For a range of 10 the text is
  // ^aabcdefghij.
  for (int i = 0; i < state.range(0); ++i) text += static_cast<char>('a' + i % 26);
  // Parsed once, outside the timed loop, so the figures leave parsing out.
  const auto keys = std::get<std::vector<KeyAction>>(parseKeyNotation(text));
  for (auto _ : state) {
    // Activation is inside the timed loop, so each figure covers bringing the window forward as
    // well as typing.
    if (!driver->activateWindow("Orvanta Typing Bench", user)) {
      state.SkipWithError(driver->failure().c_str());
      break;
    }
    if (const auto error = driver->sendKeys(keys)) {
      state.SkipWithError(error->c_str());
      break;
    }
  }
  // Only the letters count as items, not the ^a: 10 iterations of 100 letters give 1000.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!qEnvironmentVariableIsSet("ORVANTA_DESKTOP_LOG")) {
    std::fprintf(stderr, "no portal figures: run under scripts/wayland-session.sh --gnome\n");
    return 0;
  }
  QProcess target;
  target.setProcessEnvironment(testing::waylandOnly());
  target.setStandardOutputFile(QProcess::nullDevice());
  target.start(ORVANTA_KEY_TARGET, {"Orvanta Typing Bench"});
  if (!testing::waitForFocus([](const QString& w) { return !w.isEmpty(); })) {
    std::fprintf(stderr, "no portal figures: the key target never had the focus\n");
    return 1;
  }
  // Noted before the portal is asked for anything, so that the wait after consent has a window to
  // compare with.
  const QString targetWindow = testing::focusedWindow();

  PortalKeyboard keyboard;
  driver = std::make_unique<PortalMapWindowDriver>(PortalDesk{
      keyboard, [] { return false; }, [](std::chrono::steady_clock::time_point) {}, [] { return 0; },
      [](std::chrono::milliseconds wait) { QTest::qWait(static_cast<int>(wait.count())); }, wayland::readSeatKeymap});
  testing::Accessibility desktop;
  bool switched = false;
  bool answered = false;
  const UserRequest consenting{[](const std::string&) {},
                               [&] {
                                 // Each call tries whatever is still undone. Share is pressed only
                                 // after the switch, and the flags stop a second press, which
                                 // could turn the switch off again.
                                 switched = switched || desktop.press("switch", "Allow remote interaction");
                                 answered = answered || (switched && desktop.press("button", "Share"));
                                 return true;
                               }};
  user = &consenting;
  // This first activation is where consent is given, so its cost stays out of the timed loop.
  if (!driver->activateWindow("Orvanta Typing Bench", user) ||
      !testing::waitForFocus([&](const QString& w) { return w == targetWindow; })) {
    std::fprintf(stderr, "no portal figures: %s\n", driver->failure().c_str());
    return 1;
  }
  // Two lengths let the cost per key be told apart from the fixed cost of activation.
  benchmark::RegisterBenchmark("BM_TypeThroughPortal", typeText)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A global would otherwise be destroyed after main's locals, and the driver was given the
  // keyboard, which is one of them.
  driver.reset();
  target.kill();
  target.waitForFinished();
  return 0;
}
