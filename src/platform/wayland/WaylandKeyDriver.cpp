#include "platform/wayland/WaylandKeyDriver.h"

#include "platform/wayland/Keysyms.h"
#include "platform/wayland/VirtualKeymap.h"

#include "fake-input-client-protocol.h"
#include "idle-client-protocol.h"
#include "plasma-window-management-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>
#include <utility>

namespace orvanta {

namespace {

using Clock = std::chrono::steady_clock;

// A new virtual keyboard, or one whose keymap just changed, loses the first
// keys typed at once: a Shift press and this long first.
constexpr auto kKeymapSettle = std::chrono::milliseconds(50);
// A window just shown again and focused (from the scratchpad, another
// workspace) is not yet ready for keys when the compositor says it has the
// focus; no program can be asked when it is.
constexpr auto kActivationSettle = std::chrono::milliseconds(150);
// Longer for one that was on no output (the scratchpad, another workspace):
// it must be shown, and drawn, before its program takes keys.
constexpr auto kShownAgainSettle = std::chrono::milliseconds(400);
// What a round trip to a program stands for: a turn of its event loop.
constexpr auto kProgramTurn = std::chrono::milliseconds(15);

}  // namespace

struct WaylandKeyDriver::Impl {
  struct Toplevel {
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::string title;
    std::string appId;
    bool activated = false;
    bool minimized = false;
    bool closed = false;
    bool announced = false;                             // its first "done" came
    int outputs = 0;                                    // the outputs it is on; none while hidden
    bool outputsTold = false;                           // the compositor tells of them at all
    zwlr_foreign_toplevel_handle_v1* parent = nullptr;  // the window a dialog belongs to
    org_kde_plasma_window* plasma = nullptr;            // the same window on KDE
    std::uint32_t pid = 0;                              // KDE names the process
  };

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
  zwlr_foreign_toplevel_manager_v1* toplevels = nullptr;
  zwp_virtual_keyboard_v1* virtualKeyboard = nullptr;
  // Bound so that a window's entering and leaving them is told.
  std::vector<wl_output*> outputs;
  // KWin's pair: window management and fake input.
  org_kde_plasma_window_management* plasmaWindows = nullptr;
  org_kde_kwin_fake_input* fakeInput = nullptr;
  bool kdeDesktop = false;  // a KDE global was offered: KWin
  // The person's input on the seat, as the compositor's idle timer tells it
  // (sway and KWin): idle after kIdleStep without input, resumed at the next.
  org_kde_kwin_idle* idle = nullptr;
  org_kde_kwin_idle_timeout* idleTimeout = nullptr;
  // The compositor has said something; input goes on (resumed, no idle
  // since); when it resumed; the last input before the last `idle` (long
  // ago when `idle` was the first word).
  bool told = false;
  bool active = false;
  Clock::time_point resumedAt{};
  Clock::time_point lastInputAt{};
  // When our own keys had reached the compositor, and what they caused had
  // been told: input that began by then is ours.
  Clock::time_point ownKeysAt{};
  std::map<WindowId, Toplevel> windows;
  // For each window typed into, the first id of the windows made after its first line:
  // where the compositor names no parent (sway), a window of the same
  // application made since then is taken as one of its dialogs.
  std::map<WindowId, WindowId> madeAfter;
  std::vector<WindowId> appeared;
  WindowId nextId = 1;
  WindowId lineMark = 1;  // nextId as the line began
  std::string userKeymap;
  std::unique_ptr<wayland::VirtualKeymap> keymap;
  std::vector<std::uint32_t> pressed;
  Clock::time_point settledAfter{};

  ~Impl() {
    // Windows announced in events not yet read are made here, to be let go below.
    if (toplevels) zwlr_foreign_toplevel_manager_v1_stop(toplevels);
    if (display) wl_display_roundtrip(display);
    if (virtualKeyboard) zwp_virtual_keyboard_v1_destroy(virtualKeyboard);
    for (auto& [id, w] : windows) {
      if (w.handle) zwlr_foreign_toplevel_handle_v1_destroy(w.handle);
      if (w.plasma) org_kde_plasma_window_destroy(w.plasma);
    }
    if (toplevels) zwlr_foreign_toplevel_manager_v1_destroy(toplevels);
    if (keyboards) zwp_virtual_keyboard_manager_v1_destroy(keyboards);
    if (plasmaWindows) org_kde_plasma_window_management_destroy(plasmaWindows);
    if (fakeInput) org_kde_kwin_fake_input_destroy(fakeInput);
    if (idleTimeout) org_kde_kwin_idle_timeout_release(idleTimeout);
    if (idle) org_kde_kwin_idle_destroy(idle);
    for (wl_output* output : outputs) wl_output_destroy(output);
    if (keyboard) wl_keyboard_destroy(keyboard);
    if (seat) wl_seat_destroy(seat);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }

  std::uint32_t now() const {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
  }

  // Reads and handles what the compositor has sent, without waiting.
  void dispatch() {
    wl_display_flush(display);
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    if (::poll(&fd, 1, 0) > 0) {
      wl_display_read_events(display);
    } else {
      wl_display_cancel_read(display);
    }
    wl_display_dispatch_pending(display);
    forgetClosed();
  }

  // A closed window's handle is given back; its id stays unknown for good.
  void forgetClosed() {
    for (auto it = windows.begin(); it != windows.end();) {
      if (!it->second.closed) {
        ++it;
        continue;
      }
      for (auto& [id, other] : windows) {
        if (it->second.handle && other.parent == it->second.handle) other.parent = nullptr;
      }
      if (it->second.handle) zwlr_foreign_toplevel_handle_v1_destroy(it->second.handle);
      if (it->second.plasma) org_kde_plasma_window_destroy(it->second.plasma);
      madeAfter.erase(it->first);
      it = windows.erase(it);
    }
  }

  // A window the compositor announced, under the next id.
  Toplevel& newWindow() {
    const WindowId id = nextId++;
    appeared.push_back(id);
    return windows[id];
  }

  Toplevel* find(WindowId id) {
    const auto it = windows.find(id);
    return it == windows.end() || it->second.closed ? nullptr : &it->second;
  }

  // The window a dialog belongs to, and that one's, up to a window of its own.
  WindowId rootOf(WindowId id) {
    for (int depth = 0; depth < 16; ++depth) {
      const auto* w = find(id);
      if (!w || !w->parent) return id;
      const auto parent = std::find_if(windows.begin(), windows.end(),
                                       [w](const auto& entry) { return entry.second.handle == w->parent; });
      if (parent == windows.end()) return id;
      id = parent->first;
    }
    return id;
  }

  // The keymap sent to the compositor when it changed, then a moment for it to take.
  bool sendKeymap() {
    // Fake input types with the compositor's own keymap.
    if (!virtualKeyboard || !keymap->takeChanged()) return true;
    const std::string& text = keymap->text();
    const int fd = ::memfd_create("orvanta-keymap", MFD_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.c_str(), text.size() + 1) == static_cast<ssize_t>(text.size() + 1);
    if (written)
      zwp_virtual_keyboard_v1_keymap(virtualKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                     static_cast<std::uint32_t>(text.size() + 1));
    ::close(fd);
    wl_display_roundtrip(display);
    settledAfter = std::max(settledAfter, Clock::now() + kKeymapSettle);
    return written;
  }

  void key(std::uint32_t code, bool down) {
    const std::uint32_t state = down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
    if (virtualKeyboard) {
      zwp_virtual_keyboard_v1_key(virtualKeyboard, now(), code, state);
    } else {
      org_kde_kwin_fake_input_keyboard_key(fakeInput, code, state);
    }
    if (down) {
      pressed.push_back(code);
    } else {
      pressed.erase(std::remove(pressed.begin(), pressed.end(), code), pressed.end());
    }
  }

  std::optional<std::uint32_t> modifierCode(std::uint32_t sym) const {
    const auto found = keymap->find(sym);
    return found ? std::optional<std::uint32_t>(found->code) : std::nullopt;
  }

  // Modifier state told outright, where the protocol can (the virtual keyboard).
  void modifiers(std::uint32_t mask) {
    if (virtualKeyboard) zwp_virtual_keyboard_v1_modifiers(virtualKeyboard, mask, 0, 0, 0);
  }

  void releaseAll() {
    while (!pressed.empty()) key(pressed.back(), false);
    modifiers(0);
    wl_display_flush(display);
  }
};

namespace {

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto& x = *static_cast<WaylandKeyDriver::Impl*>(data);
  if (std::strncmp(interface, "org_kde_", 8) == 0) x.kdeDesktop = true;
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !x.seat) {
    x.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
    x.outputs.push_back(static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1)));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    x.keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
    x.toplevels = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, 3u)));
  } else if (std::strcmp(interface, org_kde_plasma_window_management_interface.name) == 0) {
    // Version 9: the events after it (stacking orders, uuids, activities) are not needed.
    x.plasmaWindows = static_cast<org_kde_plasma_window_management*>(
        wl_registry_bind(registry, name, &org_kde_plasma_window_management_interface, std::min(version, 9u)));
  } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0) {
    x.idle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    x.fakeInput =
        static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
  }
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistry = {onGlobal, onGlobalRemove};

WaylandKeyDriver::Impl::Toplevel& toplevelOf(void* data) {
  return *static_cast<WaylandKeyDriver::Impl::Toplevel*>(data);
}

void onTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) { toplevelOf(data).title = title; }
void onAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* id) { toplevelOf(data).appId = id; }
void onOutputEnter(void* data, zwlr_foreign_toplevel_handle_v1*, wl_output*) {
  ++toplevelOf(data).outputs;
  toplevelOf(data).outputsTold = true;
}
void onOutputLeave(void* data, zwlr_foreign_toplevel_handle_v1*, wl_output*) { --toplevelOf(data).outputs; }
void onState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
  auto& t = toplevelOf(data);
  t.activated = false;
  t.minimized = false;
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
    if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) t.activated = true;
    if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED) t.minimized = true;
  }
}
void onDone(void* data, zwlr_foreign_toplevel_handle_v1*) { toplevelOf(data).announced = true; }
void onClosed(void* data, zwlr_foreign_toplevel_handle_v1*) { toplevelOf(data).closed = true; }
void onParent(void* data, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1* parent) {
  toplevelOf(data).parent = parent;
}

const zwlr_foreign_toplevel_handle_v1_listener kToplevel = {onTitle, onAppId, onOutputEnter, onOutputLeave,
                                                            onState, onDone,  onClosed,      onParent};

void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
  auto& t = static_cast<WaylandKeyDriver::Impl*>(data)->newWindow();
  t.handle = handle;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevel, &t);
}
void onFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}

const zwlr_foreign_toplevel_manager_v1_listener kToplevels = {onToplevel, onFinished};

void onPlasmaTitle(void* data, org_kde_plasma_window*, const char* title) { toplevelOf(data).title = title; }
void onPlasmaAppId(void* data, org_kde_plasma_window*, const char* id) { toplevelOf(data).appId = id; }
void onPlasmaState(void* data, org_kde_plasma_window*, std::uint32_t flags) {
  auto& t = toplevelOf(data);
  t.activated = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0;
  t.minimized = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED) != 0;
}
void onPlasmaDesktop(void*, org_kde_plasma_window*, std::int32_t) {}
void onPlasmaIcon(void*, org_kde_plasma_window*, const char*) {}
void onPlasmaUnmapped(void* data, org_kde_plasma_window*) { toplevelOf(data).closed = true; }
void onPlasmaInitial(void* data, org_kde_plasma_window*) { toplevelOf(data).announced = true; }
void onPlasmaParent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
void onPlasmaGeometry(void*, org_kde_plasma_window*, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) {}
void onPlasmaIconChanged(void*, org_kde_plasma_window*) {}
void onPlasmaPid(void* data, org_kde_plasma_window*, std::uint32_t pid) { toplevelOf(data).pid = pid; }
void onPlasmaDesktopEntered(void*, org_kde_plasma_window*, const char*) {}
void onPlasmaDesktopLeft(void*, org_kde_plasma_window*, const char*) {}

// Bound at version 9: the events of later versions never come.
const org_kde_plasma_window_listener kPlasmaWindow = {
    .title_changed = onPlasmaTitle,
    .app_id_changed = onPlasmaAppId,
    .state_changed = onPlasmaState,
    .virtual_desktop_changed = onPlasmaDesktop,
    .themed_icon_name_changed = onPlasmaIcon,
    .unmapped = onPlasmaUnmapped,
    .initial_state = onPlasmaInitial,
    .parent_window = onPlasmaParent,
    .geometry = onPlasmaGeometry,
    .icon_changed = onPlasmaIconChanged,
    .pid_changed = onPlasmaPid,
    .virtual_desktop_entered = onPlasmaDesktopEntered,
    .virtual_desktop_left = onPlasmaDesktopLeft,
    .application_menu = nullptr,
    .activity_entered = nullptr,
    .activity_left = nullptr,
    .resource_name_changed = nullptr,
};

void onShowDesktop(void*, org_kde_plasma_window_management*, std::uint32_t) {}
void onPlasmaWindow(void* data, org_kde_plasma_window_management* manager, std::uint32_t internalId) {
  auto& t = static_cast<WaylandKeyDriver::Impl*>(data)->newWindow();
  t.plasma = org_kde_plasma_window_management_get_window(manager, internalId);
  org_kde_plasma_window_add_listener(t.plasma, &kPlasmaWindow, &t);
}

const org_kde_plasma_window_management_listener kPlasmaWindows = {
    .show_desktop_changed = onShowDesktop,
    .window = onPlasmaWindow,
    .stacking_order_changed = nullptr,
    .stacking_order_uuid_changed = nullptr,
    .window_with_uuid = nullptr,
};

void onKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  static_cast<WaylandKeyDriver::Impl*>(data)->userKeymap = wayland::keymapText(format, fd, size);
}
void onEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void onLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void onKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void onModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void onRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboard = {onKeymap, onEnter, onLeave, onKey, onModifiers, onRepeat};

void onCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto& x = *static_cast<WaylandKeyDriver::Impl*>(data);
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !x.keyboard) {
    x.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(x.keyboard, &kKeyboard, &x);
  }
}
void onSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeat = {onCapabilities, onSeatName};

// How long without input the compositor waits before it says "idle"; the
// time since the last input is known to this step.
constexpr std::chrono::milliseconds kIdleStep{100};

void onIdle(void* data, org_kde_kwin_idle_timeout*) {
  auto& x = *static_cast<WaylandKeyDriver::Impl*>(data);
  if (!x.told) {
    x.told = true;
    x.lastInputAt = Clock::time_point{};
    return;
  }
  x.active = false;
  // Read late, the word makes the input look later than it was: where our
  // keys began this input, they are its last that is known.
  x.lastInputAt = Clock::now() - kIdleStep;
  if (x.resumedAt <= x.ownKeysAt) x.lastInputAt = std::min(x.lastInputAt, x.ownKeysAt);
}

void onResumed(void* data, org_kde_kwin_idle_timeout*) {
  auto& x = *static_cast<WaylandKeyDriver::Impl*>(data);
  x.told = x.active = true;
  x.resumedAt = Clock::now();
}

const org_kde_kwin_idle_timeout_listener kIdleTimeout = {onIdle, onResumed};

// KWin lists windows and takes keys only from a program that a desktop
// entry names by its full path, with those interfaces; it hides them from
// any other.
std::string kdeEntryMissing() {
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  return "KDE lets a program list windows and type only when a desktop entry names it, and none names this one (" +
         self +
         "): one must be in ~/.local/share/applications or /usr/share/applications (the package installs "
         "org.orvanta.Orvanta.desktop there) with Exec=" +
         self +
         " and X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_plasma_window_management; then start it "
         "again";
}

}  // namespace

WaylandKeyDriver::WaylandKeyDriver() {
  auto x = std::make_unique<Impl>();
  x->display = wl_display_connect(nullptr);
  if (!x->display) {
    unavailable_ = "there is no Wayland session";
    return;
  }
  x->registry = wl_display_get_registry(x->display);
  wl_registry_add_listener(x->registry, &kRegistry, x.get());
  wl_display_roundtrip(x->display);
  const bool wlroots = x->keyboards && x->toplevels;
  const bool kde = x->plasmaWindows && x->fakeInput;
  if (!x->seat || (!wlroots && !kde)) {
    unavailable_ = x->kdeDesktop ? kdeEntryMissing()
                                 : "the desktop offers neither a virtual keyboard and window list (wlroots) nor fake "
                                   "input and window management (KDE) to this program";
    return;
  }
  wl_seat_add_listener(x->seat, &kSeat, x.get());
  if (x->idle) {
    x->idleTimeout =
        org_kde_kwin_idle_get_idle_timeout(x->idle, x->seat, static_cast<std::uint32_t>(kIdleStep.count()));
    org_kde_kwin_idle_timeout_add_listener(x->idleTimeout, &kIdleTimeout, x.get());
  }
  if (wlroots) {
    zwlr_foreign_toplevel_manager_v1_add_listener(x->toplevels, &kToplevels, x.get());
  } else {
    org_kde_plasma_window_management_add_listener(x->plasmaWindows, &kPlasmaWindows, x.get());
    org_kde_kwin_fake_input_authenticate(x->fakeInput, "Orvanta", "to type map macros into the map program");
  }
  // The seat's keyboard sends the user's keymap; the windows their titles.
  wl_display_roundtrip(x->display);
  wl_display_roundtrip(x->display);
  x->keymap = std::make_unique<wayland::VirtualKeymap>(x->userKeymap);
  if (!x->keymap->valid()) {
    unavailable_ = "no keymap could be made for the virtual keyboard";
    return;
  }
  if (wlroots) x->virtualKeyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(x->keyboards, x->seat);
  route_ = wlroots ? "Wayland (virtual keyboard, wlroots)" : "Wayland (fake input, KDE)";
  if (!x->sendKeymap()) {
    unavailable_ = "the virtual keyboard did not take its keymap";
    return;
  }
  x->appeared.clear();
  impl_ = std::move(x);
}

WaylandKeyDriver::~WaylandKeyDriver() {
  if (impl_) impl_->releaseAll();
}

int WaylandKeyDriver::eventDescriptor() const { return impl_ ? wl_display_get_fd(impl_->display) : -1; }

void WaylandKeyDriver::readEvents() {
  if (impl_) impl_->dispatch();
}

std::optional<std::chrono::milliseconds> WaylandKeyDriver::sinceLastInput() {
  if (!impl_ || !impl_->idleTimeout) return std::nullopt;
  Impl& x = *impl_;
  x.dispatch();
  if (!x.told) return std::nullopt;
  const auto now = Clock::now();
  // While input goes on the compositor says nothing more: begun by the
  // person, it is theirs now; begun by our keys, those are the last known.
  const auto last = !x.active ? x.lastInputAt : x.resumedAt > x.ownKeysAt ? now : x.ownKeysAt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
}

std::vector<TopLevelWindow> WaylandKeyDriver::topLevelWindows() {
  if (!impl_) return {};
  impl_->dispatch();
  std::vector<TopLevelWindow> out;
  for (const auto& [id, w] : impl_->windows) {
    if (w.closed || !w.announced || w.title.empty()) continue;
    out.push_back({id, w.title, w.minimized ? WindowState::Minimised : WindowState::Shown});
  }
  return out;
}

std::optional<std::string> WaylandKeyDriver::titleOf(WindowId window) {
  if (!impl_) return std::nullopt;
  impl_->dispatch();
  const auto* w = impl_->find(window);
  return w ? std::optional<std::string>(w->title) : std::nullopt;
}

WindowState WaylandKeyDriver::stateOf(WindowId window) {
  if (!impl_) return WindowState::Gone;
  impl_->dispatch();
  const auto* w = impl_->find(window);
  if (!w) return WindowState::Gone;
  return w->minimized ? WindowState::Minimised : WindowState::Shown;
}

void WaylandKeyDriver::activate(WindowId window) {
  if (!impl_) return;
  if (auto* w = impl_->find(window)) {
    const bool hidden = w->outputsTold && w->outputs == 0;
    impl_->settledAfter =
        std::max(impl_->settledAfter, Clock::now() + (hidden ? kShownAgainSettle : kActivationSettle));
    if (w->plasma) {
      org_kde_plasma_window_set_state(
          w->plasma, ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE | ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED,
          ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE);
    } else {
      if (w->minimized) zwlr_foreign_toplevel_handle_v1_unset_minimized(w->handle);
      zwlr_foreign_toplevel_handle_v1_activate(w->handle, impl_->seat);
    }
    wl_display_flush(impl_->display);
  }
}

void WaylandKeyDriver::takeFocus(WindowId window) { activate(window); }

WindowId WaylandKeyDriver::focusedWindow() {
  if (!impl_) return kNoWindow;
  // A round trip, not what happens to have come: a change the compositor
  // made before now is known before a key goes.
  wl_display_roundtrip(impl_->display);
  for (const auto& [id, w] : impl_->windows) {
    if (!w.closed && w.activated) return id;
  }
  return kNoWindow;
}

bool WaylandKeyDriver::sameProgram(WindowId window, WindowId main) {
  if (!impl_) return false;
  // No process is named here, and two copies of a program share their
  // application id: the window itself and the dialogs it owns count, and
  // where owners are not told, the application's windows made since.
  const auto* a = impl_->find(window);
  const auto* b = impl_->find(main);
  if (!a || !b) return false;
  // KDE names each window's process, as X11 does.
  if (a->pid != 0 && b->pid != 0) return a->pid == b->pid;
  const WindowId root = impl_->rootOf(main);
  if (impl_->rootOf(window) == root) return true;
  const auto since = impl_->madeAfter.find(root);
  return since != impl_->madeAfter.end() && !a->parent && !a->appId.empty() && a->appId == b->appId &&
         window >= since->second;
}

bool WaylandKeyDriver::roundTrip(WindowId) {
  // The compositor has handed on everything sent before. No program can be
  // asked here whether it has read it: it is given a moment, in which a
  // window it opens is heard of at once.
  if (!impl_ || wl_display_roundtrip(impl_->display) < 0) return false;
  waitForChange(kProgramTurn);
  return true;
}

std::vector<WindowId> WaylandKeyDriver::windowsAppeared(WindowId main) {
  if (!impl_) return {};
  impl_->dispatch();
  std::vector<WindowId> out;
  for (const WindowId id : std::exchange(impl_->appeared, {})) {
    if (sameProgram(id, main)) out.push_back(id);
  }
  return out;
}

void WaylandKeyDriver::waitForChange(std::chrono::milliseconds limit) {
  if (!impl_) return;
  wl_display_flush(impl_->display);
  pollfd fd{wl_display_get_fd(impl_->display), POLLIN, 0};
  ::poll(&fd, 1, static_cast<int>(limit.count()));
  impl_->dispatch();
}

std::optional<std::size_t> WaylandKeyDriver::firstUntypeable(const std::vector<KeyAction>& keys) {
  if (!impl_) return keys.empty() ? std::nullopt : std::optional<std::size_t>(0);
  std::vector<std::uint32_t> syms;
  for (const KeyAction& key : keys) syms.push_back(wayland::keysymOf(key));
  // Characters the layout lacks get keys of their own where the keymap is
  // ours to send (the virtual keyboard); only a full map refuses.
  if (impl_->virtualKeyboard && impl_->keymap->add(syms)) return std::nullopt;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!impl_->keymap->find(syms[i])) return i;
  }
  return std::nullopt;
}

void WaylandKeyDriver::beginLine() {
  if (!impl_) return;
  impl_->appeared.clear();
  impl_->lineMark = impl_->nextId;
  impl_->sendKeymap();
}

void WaylandKeyDriver::endLine() {
  if (!impl_) return;
  impl_->releaseAll();
  wl_display_roundtrip(impl_->display);
  impl_->ownKeysAt = Clock::now();
}

RunOutcome WaylandKeyDriver::typeRun(const KeyAction* keys, std::size_t count, WindowId focus, std::size_t& typed) {
  refusal_.clear();
  typed = 0;
  if (!impl_) {
    refusal_ = unavailable_;
    return RunOutcome::Refused;
  }
  Impl& x = *impl_;
  if (focusedWindow() != focus) return RunOutcome::FocusElsewhere;
  x.madeAfter.try_emplace(x.rootOf(focus), x.lineMark);
  const auto shift = x.modifierCode(XKB_KEY_Shift_L);
  const auto ctrl = x.modifierCode(XKB_KEY_Control_L);
  const auto alt = x.modifierCode(XKB_KEY_Alt_L);
  // A window brought back is on an output before it can be typed into.
  for (const auto until = Clock::now() + std::chrono::seconds(1); Clock::now() < until;) {
    const auto* w = x.find(focus);
    if (!w || w->outputs > 0 || !w->outputsTold) break;
    waitForChange(std::chrono::milliseconds(10));
  }
  if (Clock::now() < x.settledAfter && shift) {
    // The first keys after a new keymap or a new focus are lost: a key that
    // types nothing, then a moment.
    x.key(*shift, true);
    x.key(*shift, false);
    wl_display_roundtrip(x.display);
    x.ownKeysAt = Clock::now();
    std::this_thread::sleep_until(x.settledAfter);
    if (focusedWindow() != focus) return RunOutcome::FocusElsewhere;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto found = x.keymap->find(wayland::keysymOf(keys[i]));
    if (!found) {
      refusal_ = "the keyboard has no key for a character of the line";
      return RunOutcome::Refused;
    }
    // The modifier keys pressed as a person would, and their state told
    // outright: the compositor passes on the state it is told.
    std::vector<std::uint32_t> held;
    std::uint32_t mask = 0;
    if ((keys[i].modifiers & kCtrl) && ctrl) {
      held.push_back(*ctrl);
      mask |= x.keymap->modifierMask(XKB_MOD_NAME_CTRL);
    }
    if ((keys[i].modifiers & kAlt) && alt) {
      held.push_back(*alt);
      mask |= x.keymap->modifierMask(XKB_MOD_NAME_ALT);
    }
    if ((found->shift || (keys[i].modifiers & kShift)) && shift) {
      held.push_back(*shift);
      mask |= x.keymap->modifierMask(XKB_MOD_NAME_SHIFT);
    }
    for (const std::uint32_t code : held) x.key(code, true);
    if (mask) x.modifiers(mask);
    x.key(found->code, true);
    x.key(found->code, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it) x.key(*it, false);
    if (mask) x.modifiers(0);
    typed = i + 1;
  }
  // Input our keys made is told before the run counts as typed, so that
  // it is never taken for the person's.
  wl_display_roundtrip(x.display);
  x.ownKeysAt = Clock::now();
  return RunOutcome::Typed;
}

}  // namespace orvanta
