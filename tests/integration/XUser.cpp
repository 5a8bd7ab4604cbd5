/*
 * Acts as a person at an X display over a connection of its own: it fakes keys through XTest,
 * takes the keyboard, changes lock state and the keyboard mapping, and reads back what became of
 * windows. Methods that change something on the server end with XSync, so the server has handled
 * the request before the caller goes on. A window manager's reaction comes later and has to be
 * polled for.
 */
#include "XUser.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <optional>

namespace {

// Xlib's default handler ends the process on a protocol error such as BadWindow; returning here
// lets the failed call report it instead.
int probeHandler(Display*, XErrorEvent*) { return 0; }

// The first 32-bit item of a window property of the given type.
std::optional<unsigned long> firstItem(Display* dpy, Window w, Atom property, Atom wanted) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  if (XGetWindowProperty(dpy, w, property, 0, 1, False, wanted, &type, &format, &items, &after, &data) == Success &&
      data) {
    // Xlib hands over 32-bit items as unsigned longs, 8 bytes each on 64-bit Linux, hence the
    // cast.
    if (type == wanted && items == 1) value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
  }
  return value;
}

}  // namespace

XUser::XUser(const std::string& display) : dpy_(XOpenDisplay(display.empty() ? nullptr : display.c_str())) {}

XUser::~XUser() {
  if (!dpy_) return;
  // The keyboard mapping belongs to the server and outlives this connection, so it is restored
  // before closing.
  giveBackSpareKeycodes();
  XCloseDisplay(dpy_);
}

bool XUser::grabKeyboard() {
  const bool ok =
      XGrabKeyboard(dpy_, DefaultRootWindow(dpy_), False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  XSync(dpy_, False);
  return ok;
}

void XUser::ungrabKeyboard() {
  XUngrabKeyboard(dpy_, CurrentTime);
  XSync(dpy_, False);
}

void XUser::type(char c) {
  const KeySym sym = c == ' ' ? XK_space : static_cast<KeySym>(c);
  // No modifier is pressed: on a usual layout 'A' finds the same key as 'a', so holdShift and Caps
  // Lock decide the case.
  const KeyCode code = XKeysymToKeycode(dpy_, sym);
  XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
  XSync(dpy_, False);
}

unsigned long XUser::focus() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  return focus;
}

void XUser::setCapsLock(bool on) {
  XkbLockModifiers(dpy_, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
  XSync(dpy_, False);
}

bool XUser::capsLock() {
  XkbStateRec state{};
  XkbGetState(dpy_, XkbUseCoreKbd, &state);
  return (state.locked_mods & LockMask) != 0;
}

void XUser::holdShift(bool down) {
  XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, XK_Shift_L), down ? True : False, CurrentTime);
  XSync(dpy_, False);
}

int XUser::takeSpareKeycodes() {
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(dpy_, &minCode, &maxCode);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  for (int code = minCode; code <= maxCode; ++code) {
    bool empty = true;
    // The map holds perCode keysyms per keycode, counted from minCode: with minCode 8 and perCode
    // 7, keycode 10 has entries 14 to 20.
    for (int i = 0; i < perCode; ++i) empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
    if (!empty) continue;
    KeySym filler[2] = {XK_F35, XK_F35};
    XChangeKeyboardMapping(dpy_, code, 2, filler, 1);
    // A filled keycode no longer looks empty, so a second call does not record it twice.
    taken_[takenCount_++] = code;
  }
  XFree(map);
  XSync(dpy_, False);
  return takenCount_;
}

void XUser::giveBackSpareKeycodes() {
  for (int i = 0; i < takenCount_; ++i) {
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(dpy_, taken_[i], 2, none, 1);
  }
  // With the count at zero, a repeated call, such as the destructor's, restores nothing twice.
  takenCount_ = 0;
  XSync(dpy_, False);
}

void XUser::iconify(unsigned long window) {
  XIconifyWindow(dpy_, window, DefaultScreen(dpy_));
  XSync(dpy_, False);
}

bool XUser::isIconic(unsigned long window) {
  const Atom wmState = XInternAtom(dpy_, "WM_STATE", False);
  // No WM_STATE gives an empty optional, which compares unequal: a window without one is not
  // iconic.
  return firstItem(dpy_, window, wmState, wmState) == static_cast<unsigned long>(IconicState);
}

bool XUser::isViewable(unsigned long window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(dpy_, window, &attributes) && attributes.map_state == IsViewable;
}

bool XUser::hasWindowManager() {
  const Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
  return firstItem(dpy_, DefaultRootWindow(dpy_), check, XA_WINDOW).has_value();
}

// Meant to be called repeatedly: the first call maps a probe window, and a later one finds the
// WM_STATE a window manager puts on it. Success is remembered in managed_.
bool XUser::windowManagerManages() {
  if (managed_) return true;
  const Window root = DefaultRootWindow(dpy_);
  if (!probe_) {
    probe_ = XCreateSimpleWindow(dpy_, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(dpy_, probe_);
    XSync(dpy_, False);
  }
  const Atom wmState = XInternAtom(dpy_, "WM_STATE", False);
  if (!firstItem(dpy_, probe_, wmState, wmState)) {
    // Mapped before the window manager took requests, it stays unmanaged:
    // asked again, the request goes to the window manager.
    XUnmapWindow(dpy_, probe_);
    XMapWindow(dpy_, probe_);
    XSync(dpy_, False);
    return false;
  }
  XDestroyWindow(dpy_, probe_);
  XSync(dpy_, False);
  probe_ = 0;
  managed_ = true;
  return true;
}

void XUser::installProbeErrorHandler() { XSetErrorHandler(probeHandler); }

bool XUser::probeErrorHandlerIsInstalled() {
  // Xlib reveals the current handler only when setting one, so asking also installs probeHandler.
  const XErrorHandler current = XSetErrorHandler(probeHandler);
  return current == probeHandler;
}
