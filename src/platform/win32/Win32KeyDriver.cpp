#include "platform/win32/Win32KeyDriver.h"

#include "platform/win32/WideText.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace orvanta {

namespace win32 {

// The person's input, and their keys while the driver holds them.
// Low-level hooks see every key and every mouse event before any window
// does; on a thread of their own, with a message loop of its own, they
// answer at once whatever the window's thread is doing (the system skips a
// hook that answers late, and holds all input on the desktop meanwhile).
struct KeyHold {
  std::mutex lock;
  bool holding = false;
  std::vector<KBDLLHOOKSTRUCT> kept;
  std::thread thread;
  DWORD threadId = 0;
  bool hooked = false;
  // When the person last gave input (a tick count): a key not ours, a
  // button, the wheel, a move that moved the pointer. A "move" to where the
  // pointer already was is the system's word that a window came up under
  // it (wine sends one for each window brought to the front), not theirs.
  std::atomic<DWORD> lastInput{0};
  std::atomic<DWORD> lastSeen{0};  // any input the hooks saw
  POINT pointer{};                 // the hook thread's own

  ~KeyHold() {
    if (!thread.joinable()) return;
    PostThreadMessageW(threadId, WM_QUIT, 0, 0);
    thread.join();
  }
};

}  // namespace win32

namespace {

constexpr UINT kRoundTripWaitMs = 2000;
// Carried by every key this driver sends, so that the hook tells them from the person's.
constexpr ULONG_PTR kOurKeys = 0x4F52564E;  // "ORVN"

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
  input.ki.dwExtraInfo = kOurKeys;
  return input;
}

INPUT unicodeInput(wchar_t unit, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = unit;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
  input.ki.dwExtraInfo = kOurKeys;
  return input;
}

// Read by the hook's thread.
std::atomic<win32::KeyHold*> theHold = nullptr;

LRESULT CALLBACK keyboardHook(int code, WPARAM message, LPARAM data) {
  win32::KeyHold* const hold = theHold;
  if (code == HC_ACTION && hold) {
    const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    hold->lastSeen = GetTickCount();
    if (key.dwExtraInfo != kOurKeys) hold->lastInput = hold->lastSeen.load();
    const std::lock_guard<std::mutex> guard(hold->lock);
    if (hold->holding && key.dwExtraInfo != kOurKeys) {
      KBDLLHOOKSTRUCT kept = key;
      // The message says whether it went down; the flags say so too, kept as they came.
      if (message == WM_KEYUP || message == WM_SYSKEYUP) kept.flags |= LLKHF_UP;
      hold->kept.push_back(kept);
      return 1;
    }
  }
  return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK mouseHook(int code, WPARAM message, LPARAM data) {
  win32::KeyHold* const hold = theHold;
  if (code == HC_ACTION && hold) {
    const auto& mouse = *reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    const bool stayed = message == WM_MOUSEMOVE && mouse.pt.x == hold->pointer.x && mouse.pt.y == hold->pointer.y;
    hold->pointer = mouse.pt;
    hold->lastSeen = GetTickCount();
    if (!stayed) hold->lastInput = hold->lastSeen.load();
  }
  return CallNextHookEx(nullptr, code, message, data);
}

// The person's key as it came, to be typed into their window.
INPUT replayOf(const KBDLLHOOKSTRUCT& key) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  const DWORD up = (key.flags & LLKHF_UP) ? KEYEVENTF_KEYUP : 0;
  if (key.vkCode == VK_PACKET) {
    input.ki.wScan = static_cast<WORD>(key.scanCode);
    input.ki.dwFlags = KEYEVENTF_UNICODE | up;
  } else {
    input.ki.wVk = static_cast<WORD>(key.vkCode);
    input.ki.wScan = static_cast<WORD>(key.scanCode);
    input.ki.dwFlags = ((key.flags & LLKHF_EXTENDED) ? KEYEVENTF_EXTENDEDKEY : 0) | up;
  }
  input.ki.dwExtraInfo = kOurKeys;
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

DWORD processOf(HWND window) {
  DWORD pid = 0;
  if (window) GetWindowThreadProcessId(window, &pid);
  return pid;
}

std::string windowTitle(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, title.data(), length + 1);
  title.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return win32::narrow(title);
}

HWND hwnd(WindowId id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
WindowId idOf(HWND window) { return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window)); }

template <typename Visit>
void eachTopLevelWindow(Visit visit) {
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        (*reinterpret_cast<Visit*>(data))(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&visit));
}

// Only the thread that owns the foreground may hand it on; for the call,
// ours shares that thread's input state, as a task switcher does.
void bringToFront(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  const HWND foreground = GetForegroundWindow();
  const DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  const DWORD self = GetCurrentThreadId();
  const bool attached = foregroundThread && foregroundThread != self && AttachThreadInput(self, foregroundThread, TRUE);
  BringWindowToTop(window);
  SetForegroundWindow(window);
  if (attached) AttachThreadInput(self, foregroundThread, FALSE);
}

bool roundTripTo(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kRoundTripWaitMs, &result) != 0;
}

// The program reads its input in turns of its own, and a message sent to it
// is answered before any input it has not read: round trips do not show that
// keys were read. A repaint does: the system asks a program to paint only
// when no input waits for it. So a pixel of the window that has the keys is
// marked for repainting, and the keys were read once it is painted.
HWND keyWindowOf(HWND foreground) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info) && info.hwndFocus) return info.hwndFocus;
  return foreground;
}

// Waits until `window` has painted the pixel; false when it has not within
// the limit (hung, or a program that never paints on request).
bool awaitRepaint(HWND window) {
  RECT pixel{0, 0, 1, 1};
  if (!InvalidateRect(window, &pixel, FALSE)) return true;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRoundTripWaitMs);
  // A window the keys closed (a dialog's Escape) has read them.
  while (IsWindow(window) && GetUpdateRect(window, nullptr, FALSE)) {
    if (std::chrono::steady_clock::now() > limit || IsHungAppWindow(window)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A window being moved or sized, or the mouse captured by another program
// (a drag): keys now would end or change that. A menu of the program itself
// (the macro's own Alt+V opens one) may take them.
bool othersHoldTheInput(HWND foreground) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info)) return false;
  if (info.flags & GUI_INMOVESIZE) return true;
  return info.hwndCapture && processOf(info.hwndCapture) != processOf(foreground);
}

}  // namespace

std::vector<TopLevelWindow> Win32KeyDriver::topLevelWindows() {
  std::vector<TopLevelWindow> out;
  eachTopLevelWindow([&](HWND window) {
    const bool iconic = IsIconic(window);
    if (!IsWindowVisible(window) && !iconic) return;
    std::string name = windowTitle(window);
    if (!name.empty())
      out.push_back({idOf(window), std::move(name), iconic ? WindowState::Minimised : WindowState::Shown});
  });
  return out;
}

std::optional<std::string> Win32KeyDriver::titleOf(WindowId window) {
  if (!IsWindow(hwnd(window))) return std::nullopt;
  return windowTitle(hwnd(window));
}

WindowState Win32KeyDriver::stateOf(WindowId window) {
  const HWND w = hwnd(window);
  if (!window || !IsWindow(w)) return WindowState::Gone;
  if (IsIconic(w)) return WindowState::Minimised;
  return IsWindowVisible(w) ? WindowState::Shown : WindowState::Hidden;
}

void Win32KeyDriver::activate(WindowId window) { bringToFront(hwnd(window)); }

void Win32KeyDriver::takeFocus(WindowId window) { bringToFront(hwnd(window)); }

// The foreground, once its thread has an active and a focused window: keys
// sent before that reach the window that is losing the foreground, or none
// (seen under wine, where the change goes through the X server).
WindowId Win32KeyDriver::focusedWindow() {
  const HWND foreground = GetForegroundWindow();
  if (!foreground) return kNoWindow;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &info) || !info.hwndActive || !info.hwndFocus) {
    return kNoWindow;
  }
  return idOf(foreground);
}

bool Win32KeyDriver::sameProgram(WindowId window, WindowId main) {
  const DWORD process = processOf(hwnd(main));
  return process != 0 && processOf(hwnd(window)) == process;
}

// A message sent to a program is answered at the start of a turn of its loop.
bool Win32KeyDriver::roundTrip(WindowId window) { return IsWindow(hwnd(window)) && roundTripTo(hwnd(window)); }

std::vector<WindowId> Win32KeyDriver::windowsAppeared(WindowId main) {
  const DWORD process = processOf(hwnd(main));
  std::vector<WindowId> out;
  std::vector<std::pair<HWND, bool>> now;
  eachTopLevelWindow([&](HWND window) {
    const bool visible = IsWindowVisible(window);
    now.emplace_back(window, visible);
    const auto known = std::find_if(known_.begin(), known_.end(), [&](const auto& k) { return k.first == window; });
    const bool fresh = known == known_.end() || (visible && !known->second);
    if (fresh && processOf(window) == process) out.push_back(idOf(window));
  });
  known_ = std::move(now);
  return out;
}

void Win32KeyDriver::waitForChange(std::chrono::milliseconds limit) { std::this_thread::sleep_for(limit); }

DWORD win32::personsLastInput(DWORD person, DWORD seen, DWORD system) {
  constexpr LONG kUnseen = 1000;
  return static_cast<LONG>(system - seen) > kUnseen ? system : person;
}

Win32KeyDriver::Win32KeyDriver() = default;

Win32KeyDriver::~Win32KeyDriver() {
  releaseUserKeys();
  if (hold_ && theHold == hold_.get()) theHold = nullptr;
}

bool Win32KeyDriver::hooked() {
  // One pair of hooks for the process: a second driver goes without.
  if (theHold && theHold != hold_.get()) return false;
  if (!hold_) {
    hold_ = std::make_unique<win32::KeyHold>();
    theHold = hold_.get();
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    win32::KeyHold* hold = hold_.get();
    hold->thread = std::thread([hold, ready] {
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT
      hold->threadId = GetCurrentThreadId();
      LASTINPUTINFO before{};
      before.cbSize = sizeof before;
      hold->lastInput = GetLastInputInfo(&before) ? before.dwTime : 0;
      hold->lastSeen = hold->lastInput.load();
      GetCursorPos(&hold->pointer);
      HHOOK keys = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHook, GetModuleHandleW(nullptr), 0);
      HHOOK mouse = keys ? SetWindowsHookExW(WH_MOUSE_LL, mouseHook, GetModuleHandleW(nullptr), 0) : nullptr;
      hold->hooked = mouse != nullptr;
      if (keys && !mouse) UnhookWindowsHookEx(keys);
      SetEvent(ready);
      if (!hold->hooked) return;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
      UnhookWindowsHookEx(mouse);
      UnhookWindowsHookEx(keys);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  return hold_->hooked;
}

bool Win32KeyDriver::holdUserKeys() {
  if (!hooked()) return false;
  const std::lock_guard<std::mutex> guard(hold_->lock);
  hold_->kept.clear();
  hold_->holding = true;
  return true;
}

std::size_t Win32KeyDriver::userKeysKept() {
  if (!hold_) return 0;
  const std::lock_guard<std::mutex> guard(hold_->lock);
  return static_cast<std::size_t>(std::count_if(hold_->kept.begin(), hold_->kept.end(),
                                                [](const KBDLLHOOKSTRUCT& key) { return !(key.flags & LLKHF_UP); }));
}

void Win32KeyDriver::releaseUserKeys() {
  if (!hold_) return;
  // What was kept goes first, still held, so a key pressed meanwhile waits
  // its turn; the hold ends only when nothing is left.
  for (;;) {
    std::vector<KBDLLHOOKSTRUCT> kept;
    {
      const std::lock_guard<std::mutex> guard(hold_->lock);
      if (hold_->kept.empty()) {
        hold_->holding = false;
        return;
      }
      kept.swap(hold_->kept);
    }
    std::vector<INPUT> events;
    for (const auto& key : kept) events.push_back(replayOf(key));
    SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
  }
}

std::optional<std::chrono::milliseconds> Win32KeyDriver::sinceLastInput() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof info;
  const bool system = GetLastInputInfo(&info) != 0;
  DWORD last = info.dwTime;
  if (hooked()) {
    last = system ? win32::personsLastInput(hold_->lastInput, hold_->lastSeen, info.dwTime) : hold_->lastInput.load();
  } else if (!system) {
    return std::nullopt;
  }
  // Tick counts wrap after 49.7 days; the difference does not.
  return std::chrono::milliseconds(static_cast<DWORD>(GetTickCount() - last));
}

void Win32KeyDriver::beginLine() {
  known_.clear();
  eachTopLevelWindow([&](HWND window) { known_.emplace_back(window, IsWindowVisible(window) != 0); });
}

RunOutcome Win32KeyDriver::typeRun(const KeyAction* keys, std::size_t count, WindowId focus, std::size_t& typed) {
  typed = 0;
  std::vector<INPUT> events;
  for (std::size_t k = 0; k < count; ++k) appendAction(events, keys[k]);
  // Checked just before the run; the run is one call, so no key the user
  // presses comes between its keys.
  const HWND foreground = GetForegroundWindow();
  if (idOf(foreground) != focus) return RunOutcome::FocusElsewhere;
  if (othersHoldTheInput(foreground)) return RunOutcome::KeyboardHeld;
  const UINT sent = SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
  if (sent != events.size()) {
    // Part of a run may have gone: no modifier may stay down.
    std::vector<INPUT> release;
    for (const int modifier : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
      release.push_back(virtualKeyInput({static_cast<WORD>(modifier)}, false));
    }
    SendInput(static_cast<UINT>(release.size()), release.data(), sizeof(INPUT));
    // Windows refuses input for a program that runs with higher rights.
    refusal_ = "Windows did not let the keys reach the map window (" + win32::errorText(GetLastError()) +
               "); the macro was stopped";
    return RunOutcome::Refused;
  }
  const HWND keyWindow = keyWindowOf(foreground);
  if (std::find(unpainted_.begin(), unpainted_.end(), keyWindow) != unpainted_.end()) {
    roundTripTo(keyWindow);
  } else if (!awaitRepaint(keyWindow)) {
    unpainted_.push_back(keyWindow);
  }
  typed = count;
  return RunOutcome::Typed;
}

}  // namespace orvanta
