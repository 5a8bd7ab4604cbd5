#include "platform/x11/X11KeyDriver.h"

#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11Windows.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/sync.h>

#include <cstring>

namespace orvanta {

using x11::ErrorTrap;

struct X11KeyDriver::Impl {
  Display* dpy;
  x11::Windows windows;
  x11::Keyboard keyboard;

  // The server's count of milliseconds since the last input from any device.
  XSyncCounter idleTime = None;
  // The person's keyboards are held: each key of theirs comes to this
  // connection instead of a window, until it is typed into theirs. Each
  // keyboard device is held on its own (XTest's too, which a typist of
  // another program shares), never the core keyboard that programs grab for
  // their menus, so the map program's own menu still opens.
  bool holding = false;
  std::vector<int> keyboards;

  explicit Impl(Display* display) : dpy(display), windows(display), keyboard(display) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XSyncQueryExtension(dpy, &event, &error) || !XSyncInitialize(dpy, &major, &minor)) return;
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(dpy, &count);
    for (int i = 0; i < count; ++i) {
      if (std::strcmp(counters[i].name, "IDLETIME") == 0) idleTime = counters[i].counter;
    }
    if (counters) XSyncFreeSystemCounterList(counters);
  }
  ~Impl() {
    const ErrorTrap trap(nullptr);
    XCloseDisplay(dpy);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // True when at least one keyboard is held.
  bool grabKeyboards() {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    bool any = false;
    for (const int device : keyboards) {
      XIEventMask mask{device, static_cast<int>(sizeof bits), bits};
      any = XIGrabDevice(dpy, device, windows.root(), CurrentTime, None, XIGrabModeAsync, XIGrabModeAsync, False,
                         &mask) == GrabSuccess ||
            any;
    }
    return any;
  }
  void ungrabKeyboards() {
    for (const int device : keyboards) XIUngrabDevice(dpy, device, CurrentTime);
  }

  // Our own keys go where the focus is, not to the hold: it lets go of the
  // keyboards for them and takes them again, the server grabbed throughout
  // so that no key of the person's comes between. XTest hands its keys on
  // before it answers the next request, so they are gone by the grab.
  template <typename Send>
  void asOurs(Send send) {
    if (!holding) return send();
    XGrabServer(dpy);
    ungrabKeyboards();
    send();
    holding = grabKeyboards();
    XUngrabServer(dpy);
    XFlush(dpy);
  }

  Window focusedClient() const {
    const Window focus = windows.focused();
    if (focus == None || focus == PointerRoot || focus == windows.root()) return None;
    return windows.clientOf(focus);
  }

  // Types the keys if the focus is on `focus` and nobody else holds the
  // keyboard. The check and the keys are one step for the server: while it
  // is grabbed no other client's request (a click into another window, a
  // menu opening) can come between them. Nothing here may wait for another
  // program, which the grab holds still.
  RunOutcome typeChecked(const x11::ResolvedKey* keys, std::size_t count, KeyCode spare, Window focus) {
    RunOutcome outcome = RunOutcome::Typed;
    XGrabServer(dpy);
    if (holding) ungrabKeyboards();
    const Window raw = windows.focused();
    if (focusedClient() != focus) {
      outcome = RunOutcome::FocusElsewhere;
    } else if (keyboard.grabbedByOthers(raw) && !windows.openPopupBelongsTo(focus)) {
      // A menu of the map program itself (the macro's own Alt+V opens one) may take them.
      outcome = RunOutcome::KeyboardHeld;
    } else if (spare) {
      keyboard.press(spare, keys[0].modifiers);
    } else {
      for (std::size_t i = 0; i < count; ++i) keyboard.press(keys[i].code, keys[i].modifiers);
    }
    if (holding) holding = grabKeyboards();
    XUngrabServer(dpy);
    XFlush(dpy);
    return outcome;
  }
};

X11KeyDriver::X11KeyDriver() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return;
  const ErrorTrap trap(dpy);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
    XCloseDisplay(dpy);
    return;
  }
  impl_ = std::make_unique<Impl>(dpy);
}

X11KeyDriver::~X11KeyDriver() = default;

std::vector<TopLevelWindow> X11KeyDriver::topLevelWindows() {
  if (!impl_) return {};
  const ErrorTrap trap(impl_->dpy);
  std::vector<TopLevelWindow> out;
  for (auto& [window, title] : impl_->windows.titled()) {
    // The program's own window, whichever level carried the title.
    const Window client = impl_->windows.clientOf(window);
    out.push_back(
        {client, std::move(title), impl_->windows.viewable(window) ? WindowState::Shown : WindowState::Minimised});
  }
  return out;
}

std::optional<std::string> X11KeyDriver::titleOf(WindowId window) {
  if (!impl_) return std::nullopt;
  const ErrorTrap trap(impl_->dpy);
  return impl_->windows.title(static_cast<Window>(window));
}

WindowState X11KeyDriver::stateOf(WindowId window) {
  if (!impl_ || !window) return WindowState::Gone;
  const ErrorTrap trap(impl_->dpy);
  const auto w = static_cast<Window>(window);
  if (impl_->windows.viewable(w)) return WindowState::Shown;
  if (impl_->windows.iconic(w)) return WindowState::Minimised;
  return impl_->windows.exists(w) ? WindowState::Hidden : WindowState::Gone;
}

void X11KeyDriver::activate(WindowId window) {
  if (!impl_) return;
  const ErrorTrap trap(impl_->dpy);
  impl_->windows.activate(static_cast<Window>(window));
}

void X11KeyDriver::takeFocus(WindowId window) {
  if (!impl_) return;
  const ErrorTrap trap(impl_->dpy);
  impl_->windows.takeFocus(static_cast<Window>(window));
}

WindowId X11KeyDriver::focusedWindow() {
  if (!impl_) return kNoWindow;
  const ErrorTrap trap(impl_->dpy);
  return impl_->focusedClient();
}

bool X11KeyDriver::sameProgram(WindowId window, WindowId main) {
  if (!impl_) return false;
  const ErrorTrap trap(impl_->dpy);
  return impl_->windows.sameProgram(static_cast<Window>(window), static_cast<Window>(main));
}

bool X11KeyDriver::roundTrip(WindowId window) {
  if (!impl_) return false;
  const ErrorTrap trap(impl_->dpy);
  return impl_->windows.roundTrip(static_cast<Window>(window));
}

std::vector<WindowId> X11KeyDriver::windowsAppeared(WindowId main) {
  if (!impl_) return {};
  const ErrorTrap trap(impl_->dpy);
  const auto found = impl_->windows.appeared(static_cast<Window>(main));
  return {found.begin(), found.end()};
}

std::optional<std::chrono::milliseconds> X11KeyDriver::sinceLastInput() {
  if (!impl_ || impl_->idleTime == None) return std::nullopt;
  const ErrorTrap trap(impl_->dpy);
  XSyncValue value;
  if (!XSyncQueryCounter(impl_->dpy, impl_->idleTime, &value)) return std::nullopt;
  const auto ms = (static_cast<std::int64_t>(XSyncValueHigh32(value)) << 32) | XSyncValueLow32(value);
  return std::chrono::milliseconds(ms);
}

void X11KeyDriver::waitForChange(std::chrono::milliseconds limit) {
  if (!impl_) return;
  const ErrorTrap trap(impl_->dpy);
  impl_->windows.waitForEvents(limit);
}

std::optional<std::size_t> X11KeyDriver::firstUntypeable(const std::vector<KeyAction>& keys) {
  if (!impl_) return keys.empty() ? std::nullopt : std::optional<std::size_t>(0);
  const ErrorTrap trap(impl_->dpy);
  std::optional<bool> spare;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (impl_->keyboard.resolve(keys[i]).code) continue;
    if (!spare) spare = impl_->keyboard.spareKeycode() != 0;
    if (!*spare) return i;
  }
  return std::nullopt;
}

void X11KeyDriver::beginLine() {
  if (!impl_) return;
  const ErrorTrap trap(impl_->dpy);
  impl_->windows.forget();
  impl_->asOurs([&] { impl_->keyboard.setUserStateAside(); });
}

void X11KeyDriver::endLine() {
  if (!impl_) return;
  const ErrorTrap trap(impl_->dpy);
  impl_->asOurs([&] {
    impl_->keyboard.releaseAllModifiers();
    impl_->keyboard.restoreUserState();
  });
}

bool X11KeyDriver::holdUserKeys() {
  if (!impl_ || !impl_->windows.inputExtension()) return false;
  Impl& x = *impl_;
  const ErrorTrap trap(x.dpy);
  x.windows.takeKeys();
  x.keyboards.clear();
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(x.dpy, XIAllDevices, &count);
  for (int i = 0; i < count; ++i) {
    if (devices[i].use == XISlaveKeyboard && devices[i].enabled) x.keyboards.push_back(devices[i].deviceid);
  }
  if (devices) XIFreeDeviceInfo(devices);
  x.holding = x.grabKeyboards();
  XFlush(x.dpy);
  return x.holding;
}

std::size_t X11KeyDriver::userKeysKept() {
  // Kept keys count even when a grab could not be taken back after a run.
  if (!impl_) return 0;
  const ErrorTrap trap(impl_->dpy);
  return impl_->windows.keyPresses();
}

void X11KeyDriver::releaseUserKeys() {
  if (!impl_) return;
  Impl& x = *impl_;
  const ErrorTrap trap(x.dpy);
  // What the person typed goes to the focus in the order pressed, before
  // any key they press from now on: the server waits meanwhile. A hold
  // that could not be taken back after a run has kept keys too.
  XGrabServer(x.dpy);
  XSync(x.dpy, False);
  const auto kept = x.windows.takeKeys();
  if (x.holding) x.ungrabKeyboards();
  x.holding = false;
  for (const auto& key : kept) XTestFakeKeyEvent(x.dpy, key.code, key.press, CurrentTime);
  XUngrabServer(x.dpy);
  // A key from a device the server read between the last look and the
  // ungrab came to us still: it follows.
  XSync(x.dpy, False);
  for (const auto& key : x.windows.takeKeys()) XTestFakeKeyEvent(x.dpy, key.code, key.press, CurrentTime);
  XFlush(x.dpy);
}

RunOutcome X11KeyDriver::typeRun(const KeyAction* keys, std::size_t count, WindowId focus, std::size_t& typed) {
  refusal_.clear();
  typed = 0;
  if (!impl_) {
    refusal_ = "there is no X display to type into";
    return RunOutcome::Refused;
  }
  Impl& x = *impl_;
  const ErrorTrap trap(x.dpy);
  std::vector<x11::ResolvedKey> resolved;
  resolved.reserve(count);
  for (std::size_t i = 0; i < count; ++i) resolved.push_back(x.keyboard.resolve(keys[i]));
  const auto target = static_cast<Window>(focus);
  for (std::size_t i = 0; i < count;) {
    // A character the layout lacks is a part of its own: its spare binding
    // stays until the program has read it.
    if (!resolved[i].code) {
      const KeyCode spare = x.keyboard.bindSpare(resolved[i].sym);
      if (!spare) {
        refusal_ = "no spare key is left to type a character the keyboard lacks";
        return RunOutcome::Refused;
      }
      const RunOutcome outcome = x.typeChecked(&resolved[i], 1, spare, target);
      if (outcome == RunOutcome::Typed && x.windows.roundTrip(target)) x.windows.roundTrip(target);
      x.keyboard.unbindSpare(spare);
      if (outcome != RunOutcome::Typed) return outcome;
      typed = ++i;
      continue;
    }
    std::size_t part = 1;
    while (i + part < count && resolved[i + part].code) ++part;
    if (const RunOutcome outcome = x.typeChecked(&resolved[i], part, 0, target); outcome != RunOutcome::Typed) {
      return outcome;
    }
    typed = i += part;
  }
  return RunOutcome::Typed;
}

}  // namespace orvanta
