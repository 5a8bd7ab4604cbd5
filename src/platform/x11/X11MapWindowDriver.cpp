#include "platform/x11/X11MapWindowDriver.h"

#include "mapmacro/KeyNotation.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace orvanta {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kActivationWait = std::chrono::milliseconds(2000);
constexpr auto kPingWait = std::chrono::milliseconds(2000);
// How long a window the keys opened may take to get the focus. It is waited
// for only when one appeared; on a loaded machine the window manager can take
// well over a second to map and focus it.
constexpr auto kDialogWait = std::chrono::milliseconds(4000);
constexpr auto kDialogFocusGrace = std::chrono::milliseconds(300);
constexpr const char* kFocusMoved = "the focus has moved away from the map window; the macro was stopped";

KeySym namedKeySym(NamedKey key) {
  switch (key) {
    case NamedKey::Enter: return XK_Return;
    case NamedKey::Tab: return XK_Tab;
    case NamedKey::Escape: return XK_Escape;
    case NamedKey::Backspace: return XK_BackSpace;
    case NamedKey::Delete: return XK_Delete;
    case NamedKey::Insert: return XK_Insert;
    case NamedKey::Home: return XK_Home;
    case NamedKey::End: return XK_End;
    case NamedKey::PageUp: return XK_Prior;
    case NamedKey::PageDown: return XK_Next;
    case NamedKey::Up: return XK_Up;
    case NamedKey::Down: return XK_Down;
    case NamedKey::Left: return XK_Left;
    case NamedKey::Right: return XK_Right;
    case NamedKey::Break: return XK_Break;
    case NamedKey::CapsLock: return XK_Caps_Lock;
    case NamedKey::NumLock: return XK_Num_Lock;
    case NamedKey::ScrollLock: return XK_Scroll_Lock;
    case NamedKey::PrintScreen: return XK_Print;
    case NamedKey::Help: return XK_Help;
    case NamedKey::KeypadAdd: return XK_KP_Add;
    case NamedKey::KeypadSubtract: return XK_KP_Subtract;
    case NamedKey::KeypadMultiply: return XK_KP_Multiply;
    case NamedKey::KeypadDivide: return XK_KP_Divide;
    default: return XK_F1 + (static_cast<int>(key) - static_cast<int>(NamedKey::F1));
  }
}

KeySym characterKeySym(char32_t c) {
  if (c == '\t') return XK_Tab;
  if (c == '\n' || c == '\r') return XK_Return;
  if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return c;
  return 0x01000000 | c;
}

// Windows come and go while we look at them; a request about one that has
// just gone fails with BadWindow. Xlib's default handler would end the
// program for that, so while the driver works errors are ignored and the
// calls' results checked. The handler is process-wide: the one before is put
// back when the driver's call ends, after its errors have arrived.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* dpy) : dpy_(dpy), previous_(XSetErrorHandler(ignoreXErrors)) {}
  ~ErrorTrap() {
    if (dpy_) XSync(dpy_, False);
    XSetErrorHandler(previous_);
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  Display* dpy_;
  XErrorHandler previous_;
};

// What typing a character or a named key means on this keyboard.
struct ResolvedKey {
  KeySym sym = NoSymbol;
  KeyCode code = 0;          // 0: needs a spare keycode bound to `sym` for the key
  std::uint8_t modifiers = 0;
};

std::string describe(const KeyAction& action) {
  if (action.named) return "the key {" + keyName(action.key) + "}";
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(action.character));
  std::string utf8;
  const char32_t c = action.character;
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xC0 | (c >> 6));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    utf8 += static_cast<char>(0xE0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | (c >> 18));
    utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  }
  return c >= 0x20 && c != 0x7f ? "the character '" + utf8 + "' (" + code + ")" : std::string("the character ") + code;
}

}  // namespace

struct X11MapWindowDriver::Impl {
  Display* dpy = nullptr;
  Window root = 0;
  Window target = 0;
  long targetPid = 0;
  long pingStamp = 1;
  // A window of the program appeared while keys were typed: a dialog opening.
  bool newWindowSeen = false;
  Window lastMapped = 0;
  // The watch for such a window after a line, finished before the next line.
  struct Watch {
    Window focusBefore;
  };
  std::optional<Watch> watch;
  Atom netWmName = 0, utf8String = 0, netWmPid = 0, wmProtocols = 0, netWmPing = 0, netActiveWindow = 0,
       netSupported = 0, wmState = 0, netWmDesktop = 0, netCurrentDesktop = 0;

  ~Impl() {
    if (!dpy) return;
    const ErrorTrap trap(nullptr);
    XCloseDisplay(dpy);
  }

  bool open() {
    dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    const ErrorTrap trap(dpy);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) return false;
    root = DefaultRootWindow(dpy);
    netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    utf8String = XInternAtom(dpy, "UTF8_STRING", False);
    netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    netWmPing = XInternAtom(dpy, "_NET_WM_PING", False);
    netActiveWindow = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    netSupported = XInternAtom(dpy, "_NET_SUPPORTED", False);
    wmState = XInternAtom(dpy, "WM_STATE", False);
    netWmDesktop = XInternAtom(dpy, "_NET_WM_DESKTOP", False);
    netCurrentDesktop = XInternAtom(dpy, "_NET_CURRENT_DESKTOP", False);
    // Ping replies come back to the root window.
    XSelectInput(dpy, root, StructureNotifyMask | SubstructureNotifyMask);
    return true;
  }

  // The title: the UTF-8 _NET_WM_NAME first, the older WM_NAME where that is missing.
  std::optional<std::string> title(Window w) const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, netWmName, 0, 4096, False, utf8String, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      std::string name(reinterpret_cast<char*>(data), items);
      XFree(data);
      if (type == utf8String) return name;
    }
    XTextProperty property{};
    if (XGetWMName(dpy, w, &property) && property.value) {
      std::string name(reinterpret_cast<char*>(property.value), property.nitems);
      XFree(property.value);
      return name;
    }
    return std::nullopt;
  }

  // The first 32-bit item of a window property of the given type.
  std::optional<long> firstItem(Window w, Atom property, Atom wanted) const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> value;
    if (XGetWindowProperty(dpy, w, property, 0, 1, False, wanted, &type, &format, &items, &after, &data) == Success &&
        data) {
      if (type == wanted && format == 32 && items == 1) value = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return value;
  }

  long pid(Window w) const { return firstItem(w, netWmPid, XA_CARDINAL).value_or(0); }

  bool viewable(Window w) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(dpy, w, &attributes) && attributes.map_state == IsViewable;
  }

  // ICCCM's WM_STATE: 1 normal, 3 iconic (minimised, or on another desktop); -1 when unmanaged.
  long managedState(Window w) const { return firstItem(w, wmState, wmState).value_or(-1); }

  static constexpr long kIconicState = 3;

  bool iconic(Window w) const { return managedState(w) == kIconicState; }

  // Every window that carries a title and is shown or minimised, under
  // `parent`, at any depth: a window manager puts the program's window inside
  // a frame, and unmaps the frame while the window is minimised.
  void collect(Window parent, std::vector<std::pair<Window, std::string>>& out, int depth) const {
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, parent, &rootReturn, &parentReturn, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
      const Window child = children[i];
      if (viewable(child) || iconic(child)) {
        if (const auto name = title(child)) out.emplace_back(child, *name);
      }
      if (depth < 4) collect(child, out, depth + 1);
    }
    if (children) XFree(children);
  }

  Window parentOf(Window w) const {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &rootReturn, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return parent;
  }

  // The window with a process id at or above `w`: the program's own window.
  Window clientOf(Window w) const {
    for (Window at = w; at && at != root; at = parentOf(at)) {
      if (pid(at) != 0) return at;
    }
    return w;
  }

  bool supportsActiveWindow() const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, root, netSupported, 0, 4096, False, XA_ATOM, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      const auto* atoms = reinterpret_cast<Atom*>(data);
      for (unsigned long i = 0; i < items; ++i) found = found || atoms[i] == netActiveWindow;
      XFree(data);
    }
    return found;
  }

  long cardinal(Window w, Atom property) const { return firstItem(w, property, XA_CARDINAL).value_or(-1); }

  void sendToRoot(Atom message, long l0, long l1, long l2, Window about) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = about;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }

  // Asks the window manager to show and focus `w`, as a pager or task bar
  // does: to its desktop first, then activated (which also brings a
  // minimised window back).
  void askToActivate(Window w) {
    const long desktop = cardinal(w, netWmDesktop);
    const long current = cardinal(root, netCurrentDesktop);
    constexpr long kAllDesktops = 0xFFFFFFFF;
    if (desktop >= 0 && current >= 0 && desktop != current && desktop != kAllDesktops) {
      sendToRoot(netCurrentDesktop, desktop, CurrentTime, 0, root);
    }
    constexpr long kSourcePager = 2;
    sendToRoot(netActiveWindow, kSourcePager, CurrentTime, 0, w);
    XFlush(dpy);
  }

  Window focused() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus;
  }

  bool transientFor(Window w, Window owner) const {
    for (int hop = 0; hop < 4 && w; ++hop) {
      Window parent = 0;
      if (!XGetTransientForHint(dpy, w, &parent) || !parent) return false;
      if (parent == owner) return true;
      w = parent;
    }
    return false;
  }

  // The focus is on the activated window or on a window of the same program.
  bool focusIsOurs() const {
    const Window focus = focused();
    if (focus == None || focus == PointerRoot) return false;
    const Window client = clientOf(focus);
    if (client == target) return true;
    if (targetPid != 0 && pid(client) == targetPid) return true;
    return transientFor(client, target);
  }

  bool waitForFocus(std::chrono::milliseconds limit) const {
    const auto until = SteadyClock::now() + limit;
    while (SteadyClock::now() < until) {
      if (focusIsOurs()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return focusIsOurs();
  }

  bool supportsPing(Window w) const {
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(dpy, w, &protocols, &count)) {
      for (int i = 0; i < count; ++i) found = found || protocols[i] == netWmPing;
      XFree(protocols);
    }
    return found;
  }

  // Notes top-level windows that are made or shown (not menus or tooltips).
  // A program makes its dialog's window while it handles the key, before it
  // answers the ping; showing and focusing it follow a little later.
  void note(const XEvent& event) {
    if (event.type == CreateNotify && event.xcreatewindow.parent == root && !event.xcreatewindow.override_redirect) {
      newWindowSeen = true;
    }
    if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
      newWindowSeen = true;
      lastMapped = event.xmap.window;
    }
  }

  // The program's own window at or below `w` (a window manager's frame holds it).
  Window clientBelow(Window w, int depth = 0) const {
    if (pid(w) != 0) return w;
    if (depth > 3) return 0;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &rootReturn, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = clientBelow(children[i], depth + 1);
    if (children) XFree(children);
    return found;
  }

  // Gives the focus to a window the program has just opened, where the
  // window manager has not (some small ones leave it on the main window).
  void focusNewWindow() {
    const Window client = lastMapped ? clientBelow(lastMapped) : 0;
    if (!client || !viewable(client)) return;
    const bool ours = (targetPid != 0 && pid(client) == targetPid) || transientFor(client, target);
    if (!ours || clientOf(focused()) == client) return;
    if (supportsActiveWindow()) {
      askToActivate(client);
    } else {
      XSetInputFocus(dpy, client, RevertToParent, CurrentTime);
    }
    XFlush(dpy);
    const auto until = SteadyClock::now() + std::chrono::milliseconds(500);
    while (SteadyClock::now() < until && clientOf(focused()) != client) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (clientOf(focused()) != client) {
      XSetInputFocus(dpy, client, RevertToParent, CurrentTime);
      XFlush(dpy);
    }
  }

  void drainEvents() {
    while (XPending(dpy)) {
      XEvent event{};
      XNextEvent(dpy, &event);
      note(event);
    }
  }

  // Ends the watch begun after the last line: where a window appeared, waits
  // until it has the focus and has settled.
  void finishWatch() {
    if (!watch) return;
    const Watch w = *watch;
    watch.reset();
    drainEvents();
    // A program may make the window only at the next turn of its event loop:
    // one more ping, answered after that turn, lets it show.
    if (!newWindowSeen) {
      if (supportsPing(target)) ping(target);
      drainEvents();
    }
    if (!newWindowSeen) return;
    const auto start = SteadyClock::now();
    while (SteadyClock::now() - start < kDialogWait && clientOf(focused()) == w.focusBefore) {
      drainEvents();
      if (lastMapped && SteadyClock::now() - start > kDialogFocusGrace) {
        // Shown but not focused after a moment: hand it the focus ourselves.
        focusNewWindow();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    waitProcessed();
  }

  // One ping round trip: the program answers after it has read what came before.
  bool ping(Window w) {
    const long stamp = ++pingStamp;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(netWmPing);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(w);
    XSendEvent(dpy, w, False, NoEventMask, &event);
    XFlush(dpy);
    const auto until = SteadyClock::now() + kPingWait;
    while (SteadyClock::now() < until) {
      while (XPending(dpy)) {
        XEvent reply{};
        XNextEvent(dpy, &reply);
        note(reply);
        if (reply.type == ClientMessage && reply.xclient.message_type == wmProtocols &&
            static_cast<Atom>(reply.xclient.data.l[0]) == netWmPing && reply.xclient.data.l[1] == stamp) {
          return true;
        }
      }
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      ::poll(&fd, 1, 10);
    }
    return false;
  }

  // Waits until the focused program has processed the keys sent so far.
  void waitProcessed() {
    XSync(dpy, False);
    Window w = clientOf(focused());
    if (!w || !supportsPing(w)) w = target;
    if (w && supportsPing(w)) {
      // Twice: the first answer can come before the keys of the same read are handled.
      if (ping(w)) ping(w);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  KeyCode keycode(KeySym sym) const { return XKeysymToKeycode(dpy, sym); }

  void key(KeyCode code, bool down) { XTestFakeKeyEvent(dpy, code, down ? True : False, CurrentTime); }

  void pressModifiers(std::uint8_t mods, bool down) {
    const std::pair<std::uint8_t, KeySym> table[] = {{kCtrl, XK_Control_L}, {kAlt, XK_Alt_L}, {kShift, XK_Shift_L}};
    for (const auto& [mod, sym] : table) {
      if (mods & mod) key(keycode(sym), down);
    }
  }

  void releaseAllModifiers() {
    for (KeySym sym : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R, XK_Meta_L,
                       XK_Meta_R, XK_Super_L, XK_Super_R, XK_ISO_Level3_Shift}) {
      if (const KeyCode code = keycode(sym)) key(code, false);
    }
    XFlush(dpy);
  }

  // A keycode that has no symbols: free to carry a character the layout lacks.
  KeyCode spareKeycode() const {
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(dpy, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    KeyCode spare = 0;
    for (int code = maxCode; code >= minCode && !spare; --code) {
      bool empty = true;
      for (int i = 0; i < perCode; ++i) empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
      if (empty) spare = static_cast<KeyCode>(code);
    }
    XFree(map);
    return spare;
  }

  // How to type the action here; a code of 0 when no key carries it on a
  // level Shift reaches, so that a spare keycode must carry it.
  ResolvedKey resolve(const KeyAction& action) const {
    ResolvedKey out;
    out.sym = action.named ? namedKeySym(action.key) : characterKeySym(action.character);
    out.modifiers = action.modifiers;
    out.code = keycode(out.sym);
    if (out.code) {
      if (XkbKeycodeToKeysym(dpy, out.code, 0, 1) == out.sym && XkbKeycodeToKeysym(dpy, out.code, 0, 0) != out.sym) {
        out.modifiers |= kShift;
      } else if (XkbKeycodeToKeysym(dpy, out.code, 0, 0) != out.sym) {
        out.code = 0;  // only on a level we cannot reach with Shift
      }
    }
    return out;
  }

  // A spare keycode bound to `sym`, for a character no key carries.
  KeyCode bindSpare(KeySym sym) {
    const KeyCode code = spareKeycode();
    if (!code) return 0;
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(dpy, code, 2, both, 1);
    XSync(dpy, False);
    return code;
  }

  void unbindSpare(KeyCode code) {
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(dpy, code, 2, none, 1);
    XSync(dpy, False);
  }

  void press(KeyCode code, std::uint8_t modifiers) {
    pressModifiers(modifiers, true);
    key(code, true);
    key(code, false);
    pressModifiers(modifiers, false);
  }

  // Types a run of keys if the focus is still the map program's and nobody
  // else holds the keyboard; else says why not. The check and the keys are
  // one step for the server: while it is grabbed no other program's request
  // (a click into another window, a menu opening) can come between them, so
  // one check holds for the whole run. Nothing here may wait for another
  // program, which the grab holds still. A character the layout lacks is a
  // run of its own: its spare binding stays until the program has read it.
  std::optional<std::string> typeChecked(const ResolvedKey* keys, std::size_t count) {
    const KeyCode spare = keys[0].code ? 0 : bindSpare(keys[0].sym);
    if (!keys[0].code && !spare) return std::string("no spare key is left to type a character the keyboard lacks");
    std::optional<std::string> refused;
    XGrabServer(dpy);
    if (!focusIsOurs()) {
      refused = kFocusMoved;
    } else if (othersHoldTheKeyboard()) {
      refused = "an open menu, a drag or a screen lock holds the keyboard; the macro was stopped";
    } else if (spare) {
      press(spare, keys[0].modifiers);
    } else {
      for (std::size_t i = 0; i < count; ++i) press(keys[i].code, keys[i].modifiers);
    }
    XUngrabServer(dpy);
    XFlush(dpy);
    if (spare) {
      if (!refused) waitProcessed();
      unbindSpare(spare);
    }
    return refused;
  }

  // True when another program holds the keyboard: an open menu, a drag, a
  // screen locker; keys sent now would go to it. A menu of the map program
  // itself (the macro's own Alt+V opens one) may take them.
  //
  // The test is a grab of our own, let go at once. It is made on the window
  // that has the focus, so that the server tells nobody the focus moved: a
  // grab elsewhere sends the focused program a focus-out and a focus-in, and
  // a text field may select all its text on that focus-in. (Not the pointer:
  // letting a pointer grab go moves the focus where it follows the mouse.)
  bool othersHoldTheKeyboard() const {
    Window focus = focused();
    if (focus == None || focus == PointerRoot) focus = root;
    const int result = XGrabKeyboard(dpy, focus, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (result == GrabSuccess) {
      XUngrabKeyboard(dpy, CurrentTime);
      return false;
    }
    return !openPopupIsTargets();
  }

  // The topmost shown window that bypasses the window manager (an open menu,
  // a locker's cover) belongs to the map program.
  bool openPopupIsTargets() const {
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, root, &rootReturn, &parentReturn, &children, &count)) return false;
    Window popup = 0;
    for (unsigned int i = count; i-- > 0 && !popup;) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(dpy, children[i], &attributes) && attributes.map_state == IsViewable &&
          attributes.override_redirect) {
        popup = children[i];
      }
    }
    if (children) XFree(children);
    if (!popup) return false;
    return (targetPid != 0 && pid(popup) == targetPid) || transientFor(popup, target);
  }

  // Caps Lock, a layout group other than the first, and modifier keys the user
  // holds would change what the keys type. They are set aside for a line:
  // Caps Lock and the group come back after it, held keys count as let go.
  struct UserKeyboard {
    bool capsLocked = false;
    int group = 0;
  };

  UserKeyboard setUserKeyboardAside() {
    UserKeyboard user;
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success) {
      user.capsLocked = (state.locked_mods & LockMask) != 0;
      user.group = state.locked_group;
      if (user.capsLocked) XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, 0);
      if (user.group != 0) XkbLockGroup(dpy, XkbUseCoreKbd, 0);
    }
    // Modifier keys that are down now, whoever pressed them.
    char keys[32] = {};
    XQueryKeymap(dpy, keys);
    if (XModifierKeymap* modifiers = XGetModifierMapping(dpy)) {
      for (int i = 0; i < 8 * modifiers->max_keypermod; ++i) {
        const KeyCode code = modifiers->modifiermap[i];
        if (code && (keys[code / 8] & (1 << (code % 8))) && i / modifiers->max_keypermod != 1) key(code, false);
      }
      XFreeModifiermap(modifiers);
    }
    return user;
  }

  void restoreUserKeyboard(const UserKeyboard& user) {
    if (user.capsLocked) XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, LockMask);
    if (user.group != 0) XkbLockGroup(dpy, XkbUseCoreKbd, static_cast<unsigned int>(user.group));
    XFlush(dpy);
  }
};

X11MapWindowDriver::X11MapWindowDriver() : impl_(std::make_unique<Impl>()) {
  if (!impl_->open()) impl_.reset();
}

X11MapWindowDriver::~X11MapWindowDriver() = default;

bool X11MapWindowDriver::isAvailable() const { return impl_ != nullptr; }

std::vector<unsigned long> X11MapWindowDriver::findWindows(const std::string& title) const {
  if (!impl_) return {};
  const ErrorTrap trap(impl_->dpy);
  std::vector<std::pair<Window, std::string>> all;
  impl_->collect(impl_->root, all, 0);
  std::vector<unsigned long> exact;
  std::vector<unsigned long> prefix;
  for (const auto& [window, name] : all) {
    if (name == title) {
      exact.push_back(window);
    } else if (name.rfind(title, 0) == 0) {
      prefix.push_back(window);
    }
  }
  exact.insert(exact.end(), prefix.begin(), prefix.end());
  return exact;
}

bool X11MapWindowDriver::activateWindow(const std::string& title) {
  if (!impl_ || title.empty()) return false;
  Impl& x = *impl_;
  const ErrorTrap trap(x.dpy);
  // A new macro begins: a window the last one's final line may still open is
  // not waited for (the next line would have waited, there is none).
  x.watch.reset();
  // What the screen reported since the last call: read, so that it never piles up.
  x.drainEvents();
  // The window of the last activation, while it still carries exactly this
  // title, spares a walk through every window on the screen.
  const bool same = x.target && x.title(x.target) == title && (x.viewable(x.target) || x.iconic(x.target));
  if (!same) {
    const auto found = findWindows(title);
    if (found.empty()) return false;
    x.target = x.clientOf(found.front());
    x.targetPid = x.pid(x.target);
  }
  if (same && x.viewable(x.target) && x.focusIsOurs()) return true;

  if (x.supportsActiveWindow()) {
    x.askToActivate(x.target);
  } else {
    // No window manager to ask: map, raise and focus it ourselves.
    XMapRaised(x.dpy, x.target);
    XSetInputFocus(x.dpy, x.target, RevertToParent, CurrentTime);
  }
  XFlush(x.dpy);
  if (x.waitForFocus(kActivationWait)) return true;
  // A window manager that ignored the request: take the focus directly.
  if (!x.viewable(x.target)) return false;
  XRaiseWindow(x.dpy, x.target);
  XSetInputFocus(x.dpy, x.target, RevertToParent, CurrentTime);
  XFlush(x.dpy);
  return x.waitForFocus(std::chrono::milliseconds(500));
}

std::optional<std::string> X11MapWindowDriver::sendKeys(const std::vector<KeyAction>& keys,
                                                        const std::function<bool()>& keepGoing) {
  if (!impl_) return std::string("there is no X display to type into");
  Impl& x = *impl_;
  if (!x.target) return std::string("no map window has been activated");
  const ErrorTrap trap(x.dpy);
  x.finishWatch();
  if (!x.focusIsOurs()) {
    // A dialog of the map program that closed can leave the focus with no
    // window at all (small window managers do not hand it back): then the
    // map window takes it again. A window of another program keeps it.
    const Window focus = x.focused();
    const bool nowhere = focus == None || focus == PointerRoot || focus == x.root;
    if (nowhere && x.viewable(x.target)) {
      XSetInputFocus(x.dpy, x.target, RevertToParent, CurrentTime);
      XFlush(x.dpy);
      x.waitForFocus(std::chrono::milliseconds(500));
    }
    if (!x.focusIsOurs()) return std::string(kFocusMoved);
  }

  // Every key is worked out before the first is typed: a line this keyboard
  // cannot type is not typed at all.
  std::vector<ResolvedKey> resolved;
  resolved.reserve(keys.size());
  std::optional<bool> spare;
  for (const auto& action : keys) {
    resolved.push_back(x.resolve(action));
    if (resolved.back().code) continue;
    if (!spare) spare = x.spareKeycode() != 0;
    if (!*spare) return "the keyboard has no key for " + describe(action) + "; the line was not typed";
  }

  const Window focusBefore = x.clientOf(x.focused());
  x.drainEvents();
  x.newWindowSeen = false;
  x.lastMapped = 0;
  const Impl::UserKeyboard user = x.setUserKeyboardAside();
  std::optional<std::string> stopped;
  // Runs of keys between checks: another program may take the focus, or open
  // a menu that grabs the keyboard, while a line is being typed.
  constexpr std::size_t kKeysPerRun = 32;
  std::size_t sinceAsked = 0;
  for (std::size_t i = 0; i < resolved.size();) {
    // A long line asks now and then whether to go on; the caller may let the
    // event loop run there. Nothing of the driver's is held meanwhile.
    if (sinceAsked >= kKeysPerRun) {
      sinceAsked = 0;
      if (keepGoing && !keepGoing()) {
        stopped = "the line was stopped";
        break;
      }
    }
    std::size_t run = 1;
    if (resolved[i].code) {
      while (i + run < resolved.size() && run < kKeysPerRun - sinceAsked && resolved[i + run].code) ++run;
    }
    if ((stopped = x.typeChecked(&resolved[i], run))) break;
    i += run;
    sinceAsked += run;
  }
  x.releaseAllModifiers();
  x.restoreUserKeyboard(user);
  if (stopped) return stopped;
  x.waitProcessed();
  // The program may open a window for these keys (a "go to" dialog) a little
  // after it has answered the pings. Only a line typed after this one cares,
  // so the watch is finished before that line and the last line of a macro
  // waits for nothing.
  x.watch = Impl::Watch{focusBefore};
  return std::nullopt;
}

}  // namespace orvanta
