#pragma once

// Every platform service of the add-on as a fake, in one place: a test
// fixture derives from it and hands `services()` to the AddOn.

#include "app/AddOn.h"

#include "FakeHost.h"
#include "FakeServices.h"

namespace orvanta::testing {

struct FakePlatform {
  FakeHost host;
  FakeDialogs dialogs;
  FakeEventLoop events;
  FakeTimerFactory timers;
  FakeUserSettingsStore userSettings;
  FakeHelpViewer help;
  FakeShell shell;
  FakeMapWindow mapWindow;
  FakeClock clock;
  FakeRegionalFormats regional;
  FakeClipboard clipboard;
  FakePositionFeed positionFeed;
  FakeFileWatch fileWatch;

  FakePlatform() {
    host.afterEvent = [this] { events.settle(); };
  }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  AddOnServices services() { return services(shell); }
  AddOnServices services(WindowShell& windowShell) {
    return {host,      dialogs, events,   timers,    userSettings,  help,      windowShell,
            mapWindow, clock,   regional, clipboard, &positionFeed, &fileWatch};
  }
};

}  // namespace orvanta::testing
