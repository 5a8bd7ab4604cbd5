#include "platform/win32/Win32MapWindowDriver.h"

#include "mapmacro/KeyNotation.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace orvanta {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kActivationWait = std::chrono::milliseconds(2000);
// How long the foreground may be nobody's after a dialog of the map program
// closed or while one opens, before the line counts as refused.
constexpr auto kSettleWait = std::chrono::milliseconds(500);
constexpr UINT kRoundTripWaitMs = 2000;
// How long a window the keys made may take to be shown and take the
// foreground; it is waited for only when one was made.
constexpr auto kDialogWait = std::chrono::milliseconds(4000);
// How long the foreground must stay on one window after a dialog opened or
// closed before keys follow.
constexpr auto kDialogSettle = std::chrono::milliseconds(150);
constexpr std::size_t kKeysPerRun = 32;
constexpr const char* kFocusMoved = "the focus has moved away from the map window; the macro was stopped";
constexpr const char* kInputHeld = "an open menu, a drag or a screen lock holds the keyboard; the macro was stopped";

struct VirtualKey {
  WORD code = 0;
  bool extended = false;  // the grey keys beside the main block
};

VirtualKey virtualKeyOf(NamedKey key) {
  switch (key) {
    case NamedKey::Enter: return {VK_RETURN};
    case NamedKey::Tab: return {VK_TAB};
    case NamedKey::Escape: return {VK_ESCAPE};
    case NamedKey::Backspace: return {VK_BACK};
    case NamedKey::Delete: return {VK_DELETE, true};
    case NamedKey::Insert: return {VK_INSERT, true};
    case NamedKey::Home: return {VK_HOME, true};
    case NamedKey::End: return {VK_END, true};
    case NamedKey::PageUp: return {VK_PRIOR, true};
    case NamedKey::PageDown: return {VK_NEXT, true};
    case NamedKey::Up: return {VK_UP, true};
    case NamedKey::Down: return {VK_DOWN, true};
    case NamedKey::Left: return {VK_LEFT, true};
    case NamedKey::Right: return {VK_RIGHT, true};
    case NamedKey::Break: return {VK_CANCEL, true};
    case NamedKey::CapsLock: return {VK_CAPITAL};
    case NamedKey::NumLock: return {VK_NUMLOCK, true};
    case NamedKey::ScrollLock: return {VK_SCROLL};
    case NamedKey::PrintScreen: return {VK_SNAPSHOT, true};
    case NamedKey::Help: return {VK_HELP};
    case NamedKey::KeypadAdd: return {VK_ADD};
    case NamedKey::KeypadSubtract: return {VK_SUBTRACT};
    case NamedKey::KeypadMultiply: return {VK_MULTIPLY};
    case NamedKey::KeypadDivide: return {VK_DIVIDE, true};
    default: return {static_cast<WORD>(VK_F1 + (static_cast<int>(key) - static_cast<int>(NamedKey::F1)))};
  }
}

INPUT virtualKeyInput(VirtualKey key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key.code;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key.code, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (key.extended ? KEYEVENTF_EXTENDEDKEY : 0) | (down ? 0 : KEYEVENTF_KEYUP);
  return input;
}

INPUT unicodeInput(wchar_t unit, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = unit;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
  return input;
}

void press(std::vector<INPUT>& out, VirtualKey key, std::uint8_t modifiers) {
  const auto modifierKeys = [&](bool down) {
    if (modifiers & kShift) out.push_back(virtualKeyInput({VK_SHIFT}, down));
    if (modifiers & kCtrl) out.push_back(virtualKeyInput({VK_CONTROL}, down));
    if (modifiers & kAlt) out.push_back(virtualKeyInput({VK_MENU}, down));
  };
  modifierKeys(true);
  out.push_back(virtualKeyInput(key, true));
  out.push_back(virtualKeyInput(key, false));
  modifierKeys(false);
}

// The events that type one action. Text goes as Unicode, which no layout,
// Caps Lock or dead key changes; a character with Ctrl or Alt (a menu's
// accelerator) must be a real key, found on the current layout.
void appendAction(std::vector<INPUT>& out, const KeyAction& action) {
  if (action.named) return press(out, virtualKeyOf(action.key), action.modifiers);
  const char32_t c = action.character;
  if (c == '\n' || c == '\r') return press(out, {VK_RETURN}, action.modifiers);
  if (c == '\t') return press(out, {VK_TAB}, action.modifiers);
  if (action.modifiers != 0 && c <= 0xFFFF) {
    const SHORT scan = VkKeyScanW(static_cast<wchar_t>(c));
    if (scan != -1) {
      std::uint8_t modifiers = action.modifiers;
      const int shiftState = (scan >> 8) & 0xFF;
      if (shiftState & 1) modifiers |= kShift;
      if (shiftState & 2) modifiers |= kCtrl;
      if (shiftState & 4) modifiers |= kAlt;
      return press(out, {static_cast<WORD>(scan & 0xFF)}, modifiers);
    }
  }
  wchar_t units[2];
  int count = 1;
  if (c > 0xFFFF) {
    units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(c);
  }
  for (int i = 0; i < count; ++i) {
    out.push_back(unicodeInput(units[i], true));
    out.push_back(unicodeInput(units[i], false));
  }
}

// Asks `done` every few milliseconds until it holds or `limit` has passed.
template <typename Done>
bool pollUntil(std::chrono::milliseconds limit, Done done) {
  const auto end = SteadyClock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (SteadyClock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

DWORD processOf(HWND window) {
  DWORD pid = 0;
  if (window) GetWindowThreadProcessId(window, &pid);
  return pid;
}

std::string titleOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, title.data(), length + 1);
  title.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return win32::narrow(title);
}

}  // namespace

struct Win32MapWindowDriver::Impl {
  HWND target = nullptr;
  DWORD targetProcess = 0;
  // The foreground when the last line ended.
  HWND lastForeground = nullptr;
  // Windows of the program that the last line's keys made and that were not
  // shown yet when it ended: a dialog on its way.
  std::vector<HWND> coming;

  // The program's top-level windows, shown or not.
  std::vector<HWND> windowsOfProgram() const {
    struct Search {
      DWORD process;
      std::vector<HWND> windows;
    } search{targetProcess, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          if (processOf(window) == s->process) s->windows.push_back(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.windows;
  }

  // Waits, before the next line, until a window the last line made has been
  // shown and has the foreground; one shown that the system left in the
  // background is given it.
  void awaitComing() {
    if (coming.empty()) return;
    HWND shown = nullptr;
    pollUntil(kDialogWait, [&] {
      std::erase_if(coming, [](HWND w) { return !IsWindow(w); });
      for (const HWND w : coming) {
        if (IsWindowVisible(w)) shown = w;
      }
      return shown || coming.empty();
    });
    coming.clear();
    if (!shown) return;
    if (!pollUntil(kSettleWait, [shown] { return GetForegroundWindow() == shown; }) && IsWindowVisible(shown)) {
      bringToFront(shown);
    }
  }

  // After a dialog opened or closed: until the foreground has stayed on one
  // window for a moment, which takes a while where the change goes through
  // a window system of its own (wine's X server).
  void awaitSettledForeground() const {
    HWND settled = GetForegroundWindow();
    auto stableSince = SteadyClock::now();
    pollUntil(kSettleWait, [&] {
      if (const HWND now = GetForegroundWindow(); now != settled) {
        settled = now;
        stableSince = SteadyClock::now();
      }
      return SteadyClock::now() - stableSince >= kDialogSettle;
    });
  }

  // The foreground is the map window or another window of its program.
  bool foregroundIsOurs() const {
    const HWND foreground = GetForegroundWindow();
    return foreground && processOf(foreground) == targetProcess;
  }

  // Waits until the program has the foreground and has taken it: its thread
  // has handled the activation (a round trip after it) and still holds the
  // foreground afterwards. Keys sent before that can reach the window that is
  // losing the foreground, or none (seen under wine, where the change goes
  // through the X server).
  // The focus window is part of it: keys sent while a closing dialog hands
  // the focus back to its owner reach no window at all.
  bool waitForForeground(std::chrono::milliseconds limit) const {
    return pollUntil(limit, [this] {
      const HWND foreground = GetForegroundWindow();
      if (!foreground || processOf(foreground) != targetProcess) return false;
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      DWORD_PTR result = 0;
      return GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info) && info.hwndActive &&
             info.hwndFocus &&
             SendMessageTimeoutW(foreground, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kRoundTripWaitMs, &result) &&
             GetForegroundWindow() == foreground;
    });
  }

  // Only the thread that owns the foreground may hand it on; for the call,
  // ours shares that thread's input state, as a task switcher does.
  void bringToFront() const { bringToFront(target); }
  void bringToFront(HWND window) const {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    const HWND foreground = GetForegroundWindow();
    const DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD self = GetCurrentThreadId();
    const bool attached = foregroundThread && foregroundThread != self && AttachThreadInput(self, foregroundThread, TRUE);
    BringWindowToTop(window);
    SetForegroundWindow(window);
    if (attached) AttachThreadInput(self, foregroundThread, FALSE);
  }

  // A window being moved or sized, or the mouse captured by another program
  // (a drag): keys now would end or change that. A menu of the map program
  // itself (the macro's own Alt+V opens one) may take them.
  bool othersHoldTheInput() const {
    const HWND foreground = GetForegroundWindow();
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info)) return false;
    if (info.flags & GUI_INMOVESIZE) return true;
    return info.hwndCapture && processOf(info.hwndCapture) != targetProcess;
  }

  // Returns once the map program has handled what was sent before. Input is
  // read one message per turn of its loop, and a message sent to it is
  // answered at the start of every turn: one round trip per input event, and
  // one more, outlast the events. A window the keys closed (a dialog) hands
  // the round trips on to the map window.
  void waitProcessed(std::size_t events) const {
    for (std::size_t i = 0; i <= events; ++i) {
      const HWND foreground = GetForegroundWindow();
      HWND window = foreground && processOf(foreground) == targetProcess ? foreground : target;
      DWORD_PTR result = 0;
      while (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kRoundTripWaitMs, &result)) {
        // Hung, or the map window gone: nothing more to wait for.
        if (window == target || IsWindow(window)) return;
        window = target;
      }
    }
  }
};

Win32MapWindowDriver::Win32MapWindowDriver() : impl_(std::make_unique<Impl>()) {}

Win32MapWindowDriver::~Win32MapWindowDriver() = default;

std::vector<void*> Win32MapWindowDriver::findWindows(const std::string& title) const {
  struct Search {
    std::vector<std::pair<HWND, std::string>> windows;
  } search;
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        if (!IsWindowVisible(window) && !IsIconic(window)) return TRUE;
        std::string name = titleOf(window);
        if (!name.empty()) reinterpret_cast<Search*>(data)->windows.emplace_back(window, std::move(name));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  std::vector<void*> exact;
  std::vector<void*> prefix;
  for (const auto& [window, name] : search.windows) {
    if (name == title) {
      exact.push_back(window);
    } else if (name.compare(0, title.size(), title) == 0) {
      prefix.push_back(window);
    }
  }
  exact.insert(exact.end(), prefix.begin(), prefix.end());
  return exact;
}

bool Win32MapWindowDriver::activateWindow(const std::string& title) {
  if (title.empty()) return false;
  Impl& w = *impl_;
  // A new macro begins: a window the last one's final line may still open is
  // not waited for.
  w.coming.clear();
  // The window of the last activation, while it still carries exactly this
  // title, spares a walk through every window on the screen.
  const bool same = w.target && IsWindow(w.target) && titleOf(w.target) == title;
  if (!same) {
    const auto found = findWindows(title);
    if (found.empty()) return false;
    w.target = static_cast<HWND>(found.front());
    w.targetProcess = processOf(w.target);
  }
  if (same && !IsIconic(w.target) && w.foregroundIsOurs()) return true;
  w.bringToFront();
  return w.waitForForeground(kActivationWait);
}

std::optional<std::string> Win32MapWindowDriver::sendKeys(const std::vector<KeyAction>& keys,
                                                          const std::function<bool()>& keepGoing) {
  Impl& w = *impl_;
  if (!w.target || !IsWindow(w.target)) return std::string("no map window has been activated");
  w.awaitComing();
  if (!w.foregroundIsOurs()) {
    // Nobody's foreground (a dialog of the map program has just closed, or
    // one is opening): the map program keeps or gets it back. A window of
    // another program keeps it.
    if (!GetForegroundWindow() && !w.waitForForeground(kSettleWait)) {
      w.bringToFront();
      w.waitForForeground(kSettleWait);
    }
    if (!w.foregroundIsOurs()) return std::string(kFocusMoved);
  }
  // A window of the program opened or closed since the last line (a dialog).
  if (GetForegroundWindow() != w.lastForeground) w.awaitSettledForeground();
  if (!w.waitForForeground(kSettleWait)) return std::string(kFocusMoved);

  const std::vector<HWND> before = w.windowsOfProgram();
  std::vector<INPUT> events;
  std::size_t sinceAsked = 0;
  for (std::size_t i = 0; i < keys.size();) {
    // A long line asks now and then whether to go on; the caller may let the
    // event loop run there. Nothing of the driver's is held meanwhile.
    if (sinceAsked >= kKeysPerRun) {
      sinceAsked = 0;
      if (keepGoing && !keepGoing()) return std::string("the line was stopped");
    }
    const std::size_t run = std::min(kKeysPerRun - sinceAsked, keys.size() - i);
    events.clear();
    for (std::size_t k = 0; k < run; ++k) appendAction(events, keys[i + k]);
    // Checked just before the run; the run is one call, so no key the user
    // presses comes between its keys.
    if (!w.foregroundIsOurs()) return std::string(kFocusMoved);
    if (w.othersHoldTheInput()) return std::string(kInputHeld);
    const UINT sent = SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
    if (sent != events.size()) {
      // Part of a run may have gone: no modifier may stay down.
      std::vector<INPUT> release;
      for (const int modifier : {VK_SHIFT, VK_CONTROL, VK_MENU}) release.push_back(virtualKeyInput({static_cast<WORD>(modifier)}, false));
      SendInput(static_cast<UINT>(release.size()), release.data(), sizeof(INPUT));
      // Windows refuses input for a program that runs with higher rights.
      return "Windows did not let the keys reach the map window (" + win32::errorText(GetLastError()) +
             "); the macro was stopped";
    }
    w.waitProcessed(events.size());
    i += run;
    sinceAsked += run;
  }
  w.lastForeground = GetForegroundWindow();
  // A window the keys made but the program has not shown yet: the next line
  // waits for it (the last line of a macro waits for nothing).
  for (const HWND made : w.windowsOfProgram()) {
    if (std::find(before.begin(), before.end(), made) == before.end() && !IsWindowVisible(made)) {
      w.coming.push_back(made);
    }
  }
  return std::nullopt;
}

}  // namespace orvanta
