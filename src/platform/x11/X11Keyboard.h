#pragma once

// The X11 keyboard as the keystroke driver types on it: what a key or a
// character means on the current layout, spare keycodes for characters the
// layout lacks, XTest key events, and the user's own keyboard state (Caps
// Lock, the layout group, held modifiers) set aside for a line.

#include "services/KeyAction.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>

namespace orvanta::x11 {

// What typing a character or a named key means on this keyboard.
struct ResolvedKey {
  KeySym sym = NoSymbol;
  KeyCode code = 0;  // 0: needs a spare keycode bound to `sym`
  std::uint8_t modifiers = 0;
};

class Keyboard {
 public:
  explicit Keyboard(Display* dpy) : dpy_(dpy) {}

  // How to type the action here; a code of 0 when no key carries it on a
  // level Shift reaches, so that a spare keycode must carry it.
  ResolvedKey resolve(const KeyAction& action) const;
  // A keycode that has no symbols: free to carry a character the layout lacks.
  KeyCode spareKeycode() const;
  KeyCode bindSpare(KeySym sym);
  void unbindSpare(KeyCode code);

  // True when another client holds the keyboard: an open menu, a drag, a
  // screen locker; keys sent now would go to it.
  bool grabbedByOthers(Window focus) const;

  void press(KeyCode code, std::uint8_t modifiers);
  void releaseAllModifiers();

  // Caps Lock, a layout group other than the first, and modifier keys the
  // user holds would change what the keys type. They are set aside for a
  // line: Caps Lock and the group come back after it, held keys count as let go.
  void setUserStateAside();
  void restoreUserState();

 private:
  KeyCode keycode(KeySym sym) const { return XKeysymToKeycode(dpy_, sym); }
  void key(KeyCode code, bool down);
  void pressModifiers(std::uint8_t mods, bool down);

  Display* dpy_;
  bool capsLocked_ = false;
  int group_ = 0;
};

}  // namespace orvanta::x11
