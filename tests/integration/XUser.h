#pragma once

// A person at the X display, on a connection of its own: holds keys, locks
// Caps Lock, opens a grab as a menu does, minimises windows. The keystroke
// tests use it to change the desktop under the driver.

#include <string>

struct _XDisplay;

class XUser {
 public:
  // The display named, or DISPLAY's.
  explicit XUser(const std::string& display = {});
  ~XUser();
  XUser(const XUser&) = delete;
  XUser& operator=(const XUser&) = delete;

  bool isOpen() const { return dpy_ != nullptr; }

  // As an open menu or a screen locker: the keyboard goes to us alone.
  bool grabKeyboard();
  void ungrabKeyboard();

  // A key pressed and let go on the keyboard (a lower-case letter, a digit
  // or a space), as a person types: into whatever has the focus, with no
  // look at where that is.
  void type(char c);
  // The window that has the keyboard focus now, as the server says.
  unsigned long focus();

  void setCapsLock(bool on);
  bool capsLock();
  void holdShift(bool down);

  // Binds every keycode that has no symbols, as a keyboard with no spare
  // key would; gives them back unbound.
  int takeSpareKeycodes();
  void giveBackSpareKeycodes();

  // Asks the window manager to minimise the window; its WM_STATE tells.
  void iconify(unsigned long window);
  bool isIconic(unsigned long window);
  bool isViewable(unsigned long window);
  // True once a window manager that speaks the desktop conventions runs.
  bool hasWindowManager();
  // True once the window manager has taken a window of ours in hand (framed
  // and shown it): it has finished starting. Announcing itself comes before
  // that, and a first start may then spend seconds on its fonts and theme.
  bool windowManagerManages();

  // A handler of the test's own, to see that the driver puts it back.
  static void installProbeErrorHandler();
  static bool probeErrorHandlerIsInstalled();

 private:
  _XDisplay* dpy_ = nullptr;
  int taken_[256] = {};
  int takenCount_ = 0;
  unsigned long probe_ = 0;
  bool managed_ = false;
};
