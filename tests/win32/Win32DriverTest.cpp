// The Win32 map-window driver against a key target program of our own, in
// real windows (under wine in the Linux build).

#include "platform/win32/Win32MapWindowDriver.h"

#include "common/TextFile.h"
#include "mapmacro/KeyNotation.h"
#include "platform/win32/WideText.h"

#include "../fakes/Pressed.h"
#include "../fakes/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <thread>
#include <variant>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

std::wstring besideThisProgram(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::vector<KeyAction> keysOf(std::string_view line) {
  auto parsed = parseKeyNotation(line);
  if (const auto* error = std::get_if<NotationError>(&parsed)) ADD_FAILURE() << error->message;
  return std::get<std::vector<KeyAction>>(parsed);
}

class KeyTarget {
 public:
  explicit KeyTarget(const std::string& report, const std::string& title = "Orvanta Key Target") : report_(report) {
    std::wstring command = L"\"" + besideThisProgram(L"orvanta_win32_key_target.exe") + L"\" \"" +
                           win32::widen(report) + L"\" \"" + win32::widen(title) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_)) {
      ADD_FAILURE() << "cannot start the key target: " << win32::errorText(GetLastError());
      return;
    }
    for (int i = 0; i < 1000 && !fileExists(report_ + ".ready"); ++i) std::this_thread::sleep_for(10ms);
  }
  ~KeyTarget() {
    if (!process_.hProcess) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  KeyTarget(const KeyTarget&) = delete;
  KeyTarget& operator=(const KeyTarget&) = delete;

  // What the target reported after its start.
  std::vector<std::string> reports() const {
    auto read = readTextLines(report_);
    auto* lines = std::get_if<std::vector<std::string>>(&read);
    return lines ? *lines : std::vector<std::string>{};
  }

 private:
  std::string report_;
  PROCESS_INFORMATION process_{};
};

class Win32DriverTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  KeyTarget target{dir.file("keys.txt")};
  Win32MapWindowDriver driver;

  void activate() { ASSERT_TRUE(driver.activateWindow("Orvanta Key Target", orvanta::testing::pressed())); }
};

TEST_F(Win32DriverTest, TargetGetsExactlyWhatTheMacroTypedAndHasHandledItOnReturn) {
  activate();
  ASSERT_EQ(driver.sendKeys(keysOf("goto 51.5 -0.12 TEST~")), std::nullopt);
  // No waiting here: the driver returns once the target has handled the keys.
  std::vector<std::string> expected;
  for (const char c : std::string("goto 51.5 -0.12 TEST")) expected.push_back(std::string("main ") + c);
  expected.push_back("main <Return>");
  EXPECT_EQ(target.reports(), expected);

  // Letters outside any keyboard layout, named keys, and keys with modifiers.
  ASSERT_EQ(driver.sendKeys(keysOf("\xC3\x98\xE2\x86\x92\xF0\x9F\x98\x80{LEFT 2}{F5}+a^c{TAB}")), std::nullopt);
  const auto all = target.reports();
  ASSERT_EQ(all.size(), expected.size() + 9);
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(expected.size()), all.end()),
            (std::vector<std::string>{"main \xC3\x98", "main \xE2\x86\x92", "main \xF0\x9F\x98\x80", "main <Left>",
                                      "main <Left>", "main <F5>", "main A", "main <Ctrl+C>", "main <Tab>"}));
}

TEST_F(Win32DriverTest, WindowsAreFoundByTitleOrItsBeginning) {
  EXPECT_FALSE(driver.activateWindow("No Such Window Anywhere", orvanta::testing::pressed()));
  EXPECT_EQ(driver.sendKeys(keysOf("a")), std::optional<std::string>("no map window has been activated"));
  EXPECT_EQ(driver.findWindows("Orvanta Key Target").size(), 1u);
  ASSERT_TRUE(driver.activateWindow("Orvanta Key", orvanta::testing::pressed()));
  ASSERT_EQ(driver.sendKeys(keysOf("x")), std::nullopt);
  EXPECT_EQ(target.reports(), std::vector<std::string>{"main x"});
}

TEST_F(Win32DriverTest, DialogTheMacroOpensTakesTheNextLine) {
  activate();
  ASSERT_EQ(driver.sendKeys(keysOf("%g")), std::nullopt);
  ASSERT_EQ(driver.sendKeys(keysOf("ab")), std::nullopt);
  ASSERT_EQ(driver.sendKeys(keysOf("{ESC}")), std::nullopt);
  ASSERT_EQ(driver.sendKeys(keysOf("c")), std::nullopt);
  EXPECT_EQ(target.reports(),
            (std::vector<std::string>{"main <Alt+G>", "dialog a", "dialog b", "dialog <Escape>", "main c"}));

  // A dialog the program opens a few turns of its loop after the key.
  ASSERT_EQ(driver.sendKeys(keysOf("%l")), std::nullopt);
  ASSERT_EQ(driver.sendKeys(keysOf("d")), std::nullopt);
  // And one it makes at once but shows only a while later.
  ASSERT_EQ(driver.sendKeys(keysOf("{ESC}%t")), std::nullopt);
  ASSERT_EQ(driver.sendKeys(keysOf("e")), std::nullopt);
  const auto all = target.reports();
  ASSERT_EQ(all.size(), 10u) << ::testing::PrintToString(all);
  EXPECT_EQ(all[5], "main <Alt+L>");
  EXPECT_EQ(all[6], "dialog d");
  EXPECT_EQ(all[7], "dialog <Escape>");
  EXPECT_EQ(all[8], "main <Alt+T>");
  EXPECT_EQ(all[9], "dialog e");
}

TEST_F(Win32DriverTest, WindowThatTookTheFocusReceivesNothing) {
  activate();
  ASSERT_EQ(driver.sendKeys(keysOf("a")), std::nullopt);
  // Another program's window takes the focus, as the user's click would.
  KeyTarget other(dir.file("other.txt"), "Another Program");
  Win32MapWindowDriver user;
  ASSERT_TRUE(user.activateWindow("Another Program", orvanta::testing::pressed()));
  const auto refused = driver.sendKeys(keysOf("bcd~"));
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("focus has moved"), std::string::npos) << *refused;
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(other.reports(), std::vector<std::string>{});
  EXPECT_EQ(target.reports(), std::vector<std::string>{"main a"});
  // Activated again, the map window takes the next macro.
  activate();
  ASSERT_EQ(driver.sendKeys(keysOf("e")), std::nullopt);
  EXPECT_EQ(target.reports(), (std::vector<std::string>{"main a", "main e"}));
}

// Keys as a person's keyboard, or another program, sends them: not marked as the driver's.
void personTypes(std::string_view text) {
  for (const char c : text) {
    INPUT keys[2]{};
    for (int i = 0; i < 2; ++i) {
      keys[i].type = INPUT_KEYBOARD;
      keys[i].ki.wVk = static_cast<WORD>(std::toupper(static_cast<unsigned char>(c)));
      keys[i].ki.dwFlags = i ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(2, keys, sizeof(INPUT));
  }
}

template <typename Check>
bool within(std::chrono::milliseconds limit, Check check) {
  for (const auto until = std::chrono::steady_clock::now() + limit; !check();) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A display nobody asked for holds the person's keys: theirs reach no
// window while the driver's own still go, and let go, theirs follow in the
// order pressed.
TEST_F(Win32DriverTest, ThePersonsKeysAreHeldWhileTheDriversOwnGo) {
  activate();
  Win32KeyDriver keys;
  ASSERT_TRUE(keys.holdUserKeys());
  personTypes("xy");
  ASSERT_TRUE(within(3s, [&] { return keys.userKeysKept() == 2; })) << keys.userKeysKept();
  const KeyAction b = KeyAction::text('b');
  std::size_t typed = 0;
  ASSERT_EQ(keys.typeRun(&b, 1, keys.focusedWindow(), typed), RunOutcome::Typed);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(target.reports(), std::vector<std::string>{"main b"});
  keys.releaseUserKeys();
  personTypes("w");
  const std::vector<std::string> all = {"main b", "main x", "main y", "main w"};
  EXPECT_TRUE(within(3s, [&] { return target.reports() == all; })) << ::testing::PrintToString(target.reports());
  EXPECT_EQ(keys.userKeysKept(), 0u);
}

// Input the hooks never saw is the person's: the system may have removed them.
TEST(PersonsLastInput, HooksThatMissedInputAreNotTrusted) {
  struct Row {
    DWORD person, seen, system, expected;
  } const rows[] = {
      {5000, 9000, 9000, 5000},                  // the system's last the hooks saw: a window under a still pointer
      {5000, 9000, 9900, 5000},                  // told a moment apart
      {5000, 9000, 10001, 10001},                // a second and more after anything they saw
      {0xFFFFFF00u, 0xFFFFFF00u, 0x500, 0x500},  // across the tick count's wrap
  };
  for (const Row& row : rows) {
    EXPECT_EQ(win32::personsLastInput(row.person, row.seen, row.system), row.expected) << row.system;
  }
}

// Only the person's input counts: a key or a move of theirs does, a window
// brought to the front under a pointer that stays does not (wine tells that
// as a move, and before, every display gave way to it).
TEST_F(Win32DriverTest, OnlyThePersonsInputCounts) {
  KeyTarget other(dir.file("other.txt"), "Another Program");
  Win32KeyDriver keys;
  // One window over the other, the pointer over both.
  RECT frame{};
  ASSERT_TRUE(GetWindowRect(FindWindowW(nullptr, L"Orvanta Key Target"), &frame));
  ASSERT_TRUE(MoveWindow(FindWindowW(nullptr, L"Another Program"), frame.left, frame.top, frame.right - frame.left,
                         frame.bottom - frame.top, TRUE));
  const POINT middle{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
  ASSERT_TRUE(SetCursorPos(middle.x, middle.y));
  ASSERT_TRUE(within(3s, [&] { return keys.sinceLastInput() >= 300ms; })) << keys.sinceLastInput()->count();
  Win32MapWindowDriver desk;
  for (const char* title : {"Orvanta Key Target", "Another Program", "Orvanta Key Target", "Another Program"}) {
    ASSERT_TRUE(desk.activateWindow(title, orvanta::testing::pressed()));
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_GE(keys.sinceLastInput(), 500ms);

  personTypes("x");
  EXPECT_TRUE(within(3s, [&] { return keys.sinceLastInput() < 200ms; })) << keys.sinceLastInput()->count();
  ASSERT_TRUE(within(3s, [&] { return keys.sinceLastInput() >= 300ms; }));
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = 5;
  move.mi.dwFlags = MOUSEEVENTF_MOVE;
  ASSERT_EQ(SendInput(1, &move, sizeof move), 1u);
  EXPECT_TRUE(within(3s, [&] { return keys.sinceLastInput() < 200ms; })) << keys.sinceLastInput()->count();
}

}  // namespace
}  // namespace orvanta
