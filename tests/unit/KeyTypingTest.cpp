// The keystroke core's rules against a window system of the test's own:
// where keys may go, what is waited for between lines, and what a stop says.

#include "mapmacro/KeyTyping.h"

#include "../fakes/FakeKeyDriver.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::FakeKeyDriver;
using Lines = std::vector<std::string>;

constexpr int kMap = 1;
constexpr int kEditor = 2;

std::vector<KeyAction> text(std::string_view line) {
  std::vector<KeyAction> keys;
  for (const char c : line) keys.push_back(KeyAction::text(static_cast<unsigned char>(c)));
  return keys;
}

struct Desk {
  FakeKeyDriver driver;
  WindowId map = driver.addWindow("Untitled - Map", kMap);
  WindowId editor = driver.addWindow("Notes - Editor", kEditor);
  KeyTyping typing{driver};

  Desk() { driver.focus = editor; }
};

TEST(KeyTyping, TitlesMatchExactlyBeforeByTheirBeginning) {
  const std::vector<TopLevelWindow> windows = {
      {1, "Map - Viking", WindowState::Shown}, {2, "Map", WindowState::Shown}, {3, "Mapper", WindowState::Minimised}};
  EXPECT_EQ(matchWindows(windows, "Map"), (std::vector<WindowId>{2, 1, 3}));
  EXPECT_EQ(matchWindows(windows, "Mapper"), (std::vector<WindowId>{3}));
  EXPECT_TRUE(matchWindows(windows, "map").empty());
  EXPECT_TRUE(matchWindows(windows, "Viking").empty());
}

TEST(KeyTyping, ActivationBringsTheWindowAndWaitsUntilItHasTheFocus) {
  Desk desk;
  EXPECT_FALSE(desk.typing.activateWindow("No Such Window"));
  EXPECT_EQ(desk.typing.sendKeys(text("a")), std::optional<std::string>(kNoMapWindow));

  desk.driver.windows[desk.map].state = WindowState::Minimised;
  ASSERT_TRUE(desk.typing.activateWindow("Untitled"));
  EXPECT_EQ(desk.driver.focus, desk.map);
  EXPECT_EQ(desk.driver.windows[desk.map].state, WindowState::Shown);
  ASSERT_EQ(desk.typing.sendKeys(text("ab")), std::nullopt);
  EXPECT_EQ(desk.driver.typed, (Lines{"Untitled - Map a", "Untitled - Map b"}));

  // A window manager that ignores the request: the focus is taken directly.
  desk.driver.focus = desk.editor;
  desk.driver.activationDelay.reset();
  EXPECT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  EXPECT_EQ(desk.driver.focus, desk.map);

  // A modal dialog of the map program keeps the focus from its owner: the
  // program has the focus, and the keys go to the dialog.
  const WindowId modal = desk.driver.addWindow("Save?", kMap);
  desk.driver.modalFor[desk.map] = modal;
  desk.driver.focus = desk.editor;
  desk.driver.activationDelay = 5ms;
  EXPECT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  ASSERT_EQ(desk.typing.sendKeys(text("n")), std::nullopt);
  EXPECT_EQ(desk.driver.typed.back(), "Save? n");
  desk.driver.modalFor.clear();
  desk.driver.activationDelay.reset();

  // Nothing gives it the focus: no activation, and no keys.
  desk.driver.focus = desk.editor;
  desk.driver.windows[desk.map].state = WindowState::Minimised;
  EXPECT_FALSE(desk.typing.activateWindow("Untitled - Map"));
}

// The next line goes into the window the last one opened, however late the
// program makes it, shows it or the window manager focuses it.
TEST(KeyTyping, TheNextLineWaitsForTheWindowTheLastOneOpened) {
  const struct Case {
    const char* name;
    int turnsToMake;                      // turns of the program's loop after it read the key
    int turnsToShow;                      // after it made the window
    std::chrono::milliseconds showDelay;  // then this long before it is shown
    std::optional<std::chrono::milliseconds> windowManagerFocuses;
    // The program answers round trips meanwhile, and reads the key this late.
    std::chrono::milliseconds readLate = 0ms;
  } cases[] = {
      {"shown while the key is handled", 1, 0, 0ms, 20ms},
      {"shown a few turns later", 3, 0, 0ms, 5ms},
      {"made at once, shown a while later", 1, 0, 250ms, 5ms},
      {"focused late by a busy window manager", 1, 0, 0ms, 1500ms},
      {"never focused by the window manager", 1, 1, 0ms, std::nullopt},
      {"key read after round trips were answered", 1, 0, 0ms, 5ms, 25ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk;
    auto& driver = desk.driver;
    driver.onKey = [&](const KeyAction& key, WindowId window) {
      if (key.character != 'g' || window != desk.map) return;
      driver.after(c.readLate, [&] {
        driver.afterTurns(kMap, c.turnsToMake, [&] {
          const WindowId dialog = driver.addWindow("Go to", kMap, WindowState::Hidden);
          auto showIt = [&driver, dialog, &c] {
            driver.show(dialog);
            if (c.windowManagerFocuses)
              driver.after(*c.windowManagerFocuses, [&driver, dialog] { driver.focus = dialog; });
          };
          driver.afterTurns(kMap, c.turnsToShow, [&driver, showIt, &c] {
            if (c.showDelay.count() == 0) return showIt();
            driver.after(c.showDelay, showIt);
          });
        });
      });
    };
    ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map"));
    ASSERT_EQ(desk.typing.sendKeys(text("g")), std::nullopt);
    ASSERT_EQ(desk.typing.sendKeys(text("xy")), std::nullopt);
    EXPECT_EQ(driver.typed, (Lines{"Untitled - Map g", "Go to x", "Go to y"}));
  }
}

TEST(KeyTyping, AWindowThatNeverTakesTheFocusStopsTheMacroInsteadOfTypingElsewhere) {
  Desk desk;
  auto& driver = desk.driver;
  WindowId dialog = kNoWindow;
  driver.onKey = [&](const KeyAction&, WindowId) {
    driver.afterTurns(kMap, 1, [&] {
      dialog = driver.addWindow("Go to", kMap);
      driver.refusesFocus.insert(dialog);
    });
  };
  ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  ASSERT_EQ(desk.typing.sendKeys(text("g")), std::nullopt);
  driver.onKey = nullptr;
  const auto start = driver.clock;
  EXPECT_EQ(desk.typing.sendKeys(text("x")), std::optional<std::string>(kDialogWithoutFocus));
  EXPECT_EQ(driver.typed, (Lines{"Untitled - Map g"}));
  // The usual limit, and not much more.
  EXPECT_GE(driver.clock - start, 4s);
  EXPECT_LT(driver.clock - start, 5s);
}

TEST(KeyTyping, KeysGoOnlyWhereThePreviousStepLeftTheFocus) {
  Desk desk;
  auto& driver = desk.driver;
  ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  ASSERT_EQ(desk.typing.sendKeys(text("a")), std::nullopt);

  // The user clicked into another program between two lines.
  driver.focus = desk.editor;
  EXPECT_EQ(desk.typing.sendKeys(text("b")), std::optional<std::string>(kFocusMovedStop));

  // Another program holds the keyboard (an open menu).
  ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  driver.keyboardHeld = true;
  EXPECT_EQ(desk.typing.sendKeys(text("c")), std::optional<std::string>(kKeyboardHeldStop));
  driver.keyboardHeld = false;

  // A dialog of the map program closed and left the focus nowhere: the map
  // window takes it back.
  driver.focus = kNoWindow;
  ASSERT_EQ(desk.typing.sendKeys(text("d")), std::nullopt);

  // A long line asks between runs whether to go on; when the event loop ran
  // there, the focus must still be where it was.
  const auto line = text(std::string(80, 'e'));
  EXPECT_EQ(desk.typing.sendKeys(line, [&] { return false; }), std::optional<std::string>(kLineStopped));
  EXPECT_EQ(desk.typing.sendKeys(line,
                                 [&] {
                                   driver.focus = desk.editor;
                                   return true;
                                 }),
            std::optional<std::string>(kFocusMovedStop));

  // A character the keyboard cannot type: no key of the line goes.
  driver.untypeable.insert(U'\u00e9');
  auto accented = text("fg");
  accented.insert(accented.begin() + 1, KeyAction::text(U'\u00e9'));
  ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  EXPECT_EQ(desk.typing.sendKeys(accented),
            std::optional<std::string>(
                "the keyboard has no key for the character '\xC3\xA9' (U+00E9); the line was not typed"));

  Lines expected = {"Untitled - Map a", "Untitled - Map d"};
  expected.insert(expected.end(), 64, "Untitled - Map e");  // two runs of 32, each before its stop
  EXPECT_EQ(driver.typed, expected);
  EXPECT_TRUE(std::none_of(driver.typed.begin(), driver.typed.end(),
                           [](const std::string& k) { return k.rfind("Notes", 0) == 0; }));
  EXPECT_EQ(driver.linesBegun, driver.linesEnded);
}

// A line of thousands of keys went into the program's queue at once: it went
// on typing for half a minute after Escape, and the display crawled.
TEST(KeyTyping, ALongLineWaitsForTheProgramToReadEachRun) {
  Desk desk;
  auto& driver = desk.driver;
  ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  ASSERT_EQ(desk.typing.sendKeys(text(std::string(1000, 'x'))), std::nullopt);
  EXPECT_EQ(driver.typed.size(), 1000u);
  EXPECT_LE(driver.mostUnread, KeyTypingLimits{}.keysPerRun);

  // One that does not answer is waited for once in a line, not once a run.
  driver.hung.insert(kMap);
  const auto start = driver.clock;
  const int roundTrips = driver.roundTrips;
  ASSERT_EQ(desk.typing.sendKeys(text(std::string(1000, 'y'))), std::nullopt);
  EXPECT_EQ(driver.typed.size(), 2000u);
  EXPECT_LE(driver.roundTrips - roundTrips, 4);
  EXPECT_LT(driver.clock - start, 10s);
}

TEST(KeyTyping, AProgramThatDoesNotAnswerDelaysTheNextLineOnlyBoundedly) {
  Desk desk;
  auto& driver = desk.driver;
  ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  driver.hung.insert(kMap);
  const auto start = driver.clock;
  ASSERT_EQ(desk.typing.sendKeys(text("a")), std::nullopt);
  ASSERT_EQ(desk.typing.sendKeys(text("b")), std::nullopt);
  EXPECT_LT(driver.clock - start, 10s);
  EXPECT_EQ(driver.typed, (Lines{"Untitled - Map a", "Untitled - Map b"}));
}

// A display the user did not ask for waits while they type, and gives the
// focus back to their window afterwards.
TEST(KeyTyping, TheUsersOwnInputIsToldFromOursAndTheirWindowGetsTheFocusBack) {
  Desk desk;
  auto& driver = desk.driver;
  EXPECT_FALSE(desk.typing.userInputRecently());  // no input at all yet
  driver.userTypes();
  EXPECT_TRUE(desk.typing.userInputRecently());
  driver.wait(2500ms);
  EXPECT_FALSE(desk.typing.userInputRecently());  // they paused

  ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  ASSERT_EQ(desk.typing.sendKeys(text("ab")), std::nullopt);
  EXPECT_FALSE(desk.typing.userInputRecently());  // only our keys since
  desk.typing.returnFocus();
  driver.wait(50ms);
  EXPECT_EQ(driver.focus, desk.editor);
  driver.wait(100ms);
  driver.userTypes();
  EXPECT_TRUE(desk.typing.userInputRecently());

  // Where the user moved the focus meanwhile, it stays.
  driver.wait(2500ms);
  const WindowId other = driver.addWindow("Mail", 3);
  ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  driver.focus = other;
  desk.typing.returnFocus();
  driver.wait(50ms);
  EXPECT_EQ(driver.focus, other);

  // From a window of the map program itself, nothing is given back.
  driver.focus = desk.map;
  ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map"));
  driver.focus = desk.editor;
  desk.typing.returnFocus();
  driver.wait(50ms);
  EXPECT_EQ(driver.focus, desk.editor);
}

// Before: a tracked display began while the person typed again, and a key
// of theirs landed among the map's digits.
TEST(KeyTyping, KeysNobodyAskedForGiveWayToThePersonWhoseKeysReachTheirOwnWindow) {
  struct Case {
    const char* what;
    bool canHold;
    // When the person presses 'x': before the activation (ms ago), during
    // it (ms after it began), or after the map's first key of the line.
    std::optional<int> agoMs, duringMs;
    bool afterFirstKey;
    Lines typed;
  };
  const std::string first32 = "Untitled - Map a";
  const Case cases[] = {
      {"typed a second ago", true, 1000, {}, false, {}},
      {"pressed while the map comes forward", true, {}, 2, false, {"Notes - Editor x"}},
      {"pressed during the line: held, the line stops short of its next run", true, {}, {}, true, Lines(32, first32)},
      {"where nothing can hold keys, none go once the person is seen", false, {}, 2, false, {"Notes - Editor x"}},
      {"paused for longer than the quiet time", true, 2100, {}, false, Lines(40, first32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Desk desk;
    auto& driver = desk.driver;
    driver.canHold = c.canHold;
    if (c.agoMs) {
      driver.personPresses('x');
      driver.typed.clear();
      driver.wait(std::chrono::milliseconds(*c.agoMs));
    }
    if (c.duringMs) driver.after(std::chrono::milliseconds(*c.duringMs), [&] { driver.personPresses('x'); });
    bool pressed = false;
    driver.onKey = [&](const KeyAction&, WindowId) {
      if (c.afterFirstKey && !std::exchange(pressed, true)) driver.personPresses('x');
    };
    Lines expected = c.typed;
    if (desk.typing.activateWindow("Untitled - Map")) {
      const auto stopped = desk.typing.sendKeys(text(std::string(40, 'a')));
      desk.typing.returnFocus();
      if (c.afterFirstKey) {
        EXPECT_EQ(stopped, std::optional<std::string>(kPersonAtWork));
        expected.push_back("Notes - Editor x");
      }
    }
    driver.wait(50ms);
    const bool disturbed = c.agoMs != 2100;
    EXPECT_EQ(desk.typing.disturbed(), disturbed);
    EXPECT_EQ(driver.typed, expected);
    EXPECT_EQ(driver.focus, desk.editor);
    EXPECT_FALSE(driver.holding);
    EXPECT_EQ(desk.typing.userInputRecently(), disturbed);
  }
}

// A Display the person pressed goes at once, whatever they typed just before.
TEST(KeyTyping, ADisplayThePersonAskedForIsNotHeldBack) {
  Desk desk;
  desk.driver.canHold = true;
  desk.driver.personPresses('x');
  const UserRequest user{[](const std::string&) {}, [] { return true; }};
  ASSERT_TRUE(desk.typing.activateWindow("Untitled - Map", &user));
  EXPECT_FALSE(desk.driver.holding);
  EXPECT_EQ(desk.typing.sendKeys(text("a")), std::nullopt);
  EXPECT_FALSE(desk.typing.disturbed());
}

}  // namespace
}  // namespace orvanta
