/*
 * Turns key actions into keycodes and modifiers on the current layout and types them through
 * XTest. A key that resolves to a code goes straight to the press; a character without one needs a
 * spare keycode bound first and unbound after the press. Resolving reads only the first layout
 * group, so the user's group and Caps Lock must be set aside before typing and restored
 * afterwards, from two fields kept between those calls.
 */
#include "platform/x11/X11Keyboard.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <utility>

namespace orvanta::x11 {

namespace {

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
    // Relies on the function keys being consecutive in both enumerations: F5 is offset 4 from F1,
    // giving XK_F1 + 4. A named key added without a case lands here too.
    default: return XK_F1 + (static_cast<int>(key) - static_cast<int>(NamedKey::F1));
  }
}

KeySym characterKeySym(char32_t c) {
  if (c == '\t') return XK_Tab;
  if (c == '\n' || c == '\r') return XK_Return;
  if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return c;
  // Beyond Latin-1 a keysym is the code point with this bit set: U+20AC becomes 0x010020AC.
  return 0x01000000 | c;
}

}  // namespace

ResolvedKey Keyboard::resolve(const KeyAction& action) const {
  ResolvedKey out;
  out.sym = action.named ? namedKeySym(action.key) : characterKeySym(action.character);
  out.modifiers = action.modifiers;
  out.code = keycode(out.sym);
  if (out.code) {
    // Level 0 is the plain key, level 1 the shifted one. For 'A' on a key carrying 'a' and 'A',
    // only level 1 matches, so Shift is added; a symbol on both levels needs none.
    if (XkbKeycodeToKeysym(dpy_, out.code, 0, 1) == out.sym && XkbKeycodeToKeysym(dpy_, out.code, 0, 0) != out.sym) {
      out.modifiers |= kShift;
    } else if (XkbKeycodeToKeysym(dpy_, out.code, 0, 0) != out.sym) {
      out.code = 0;  // only on a level we cannot reach with Shift
    }
  }
  return out;
}

KeyCode Keyboard::spareKeycode() const {
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(dpy_, &minCode, &maxCode);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  KeyCode spare = 0;
  for (int code = maxCode; code >= minCode && !spare; --code) {
    // The map is flat, with perCode symbols per keycode: with minCode 8 and perCode 7, code 10
    // owns entries 14 to 20. One symbol at any level rules the code out.
    bool empty = true;
    for (int i = 0; i < perCode; ++i) empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
    if (empty) spare = static_cast<KeyCode>(code);
  }
  XFree(map);
  return spare;
}

KeyCode Keyboard::bindSpare(KeySym sym) {
  const KeyCode code = spareKeycode();
  if (!code) return 0;
  // The same symbol on both levels, so a Shift in the action's modifiers cannot change the
  // character.
  KeySym both[2] = {sym, sym};
  XChangeKeyboardMapping(dpy_, code, 2, both, 1);
  XSync(dpy_, False);
  return code;
}

// Call this only once the target has handled the key: the event carries just a keycode, which the
// program looks up in the mapping itself. Clearing it also makes the code spare again.
void Keyboard::unbindSpare(KeyCode code) {
  KeySym none[2] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(dpy_, code, 2, none, 1);
  XSync(dpy_, False);
}

// The test is a grab of our own, let go at once. It is made on the window
// that has the focus, so that the server tells nobody the focus moved: a
// grab elsewhere sends the focused program a focus-out and a focus-in, and
// a text field may select all its text on that focus-in. (Not the pointer:
// letting a pointer grab go moves the focus where it follows the mouse.)
bool Keyboard::grabbedByOthers(Window focus) const {
  const int result = XGrabKeyboard(dpy_, focus, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  // Any failure counts as held, including a focus window that is not viewable.
  if (result != GrabSuccess) return true;
  XUngrabKeyboard(dpy_, CurrentTime);
  return false;
}

void Keyboard::key(KeyCode code, bool down) { XTestFakeKeyEvent(dpy_, code, down ? True : False, CurrentTime); }

void Keyboard::pressModifiers(std::uint8_t mods, bool down) {
  const std::pair<std::uint8_t, KeySym> table[] = {{kCtrl, XK_Control_L}, {kAlt, XK_Alt_L}, {kShift, XK_Shift_L}};
  for (const auto& [mod, sym] : table) {
    if (mods & mod) key(keycode(sym), down);
  }
}

void Keyboard::press(KeyCode code, std::uint8_t modifiers) {
  pressModifiers(modifiers, true);
  key(code, true);
  key(code, false);
  pressModifiers(modifiers, false);
}

void Keyboard::releaseAllModifiers() {
  for (KeySym sym : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R,
                     XK_Super_L, XK_Super_R, XK_ISO_Level3_Shift}) {
    if (const KeyCode code = keycode(sym)) key(code, false);
  }
  XFlush(dpy_);
}

void Keyboard::setUserStateAside() {
  // Cleared first so that a failed state query leaves nothing to restore. Calling this twice
  // without a restore between loses the user's state, as the second call finds it already neutral.
  capsLocked_ = false;
  group_ = 0;
  XkbStateRec state{};
  if (XkbGetState(dpy_, XkbUseCoreKbd, &state) == Success) {
    capsLocked_ = (state.locked_mods & LockMask) != 0;
    group_ = state.locked_group;
    if (capsLocked_) XkbLockModifiers(dpy_, XkbUseCoreKbd, LockMask, 0);
    if (group_ != 0) XkbLockGroup(dpy_, XkbUseCoreKbd, 0);
  }
  // Modifier keys that are down now, whoever pressed them.
  char keys[32] = {};
  XQueryKeymap(dpy_, keys);
  if (XModifierKeymap* modifiers = XGetModifierMapping(dpy_)) {
    for (int i = 0; i < 8 * modifiers->max_keypermod; ++i) {
      const KeyCode code = modifiers->modifiermap[i];
      // The keymap has one bit per keycode: code 50 is bit 2 of byte 6. Row 1 of the modifier map
      // is Lock, skipped because Caps Lock is handled through its locked state above.
      if (code && (keys[code / 8] & (1 << (code % 8))) && i / modifiers->max_keypermod != 1) key(code, false);
    }
    XFreeModifiermap(modifiers);
  }
}

void Keyboard::restoreUserState() {
  if (capsLocked_) XkbLockModifiers(dpy_, XkbUseCoreKbd, LockMask, LockMask);
  if (group_ != 0) XkbLockGroup(dpy_, XkbUseCoreKbd, static_cast<unsigned int>(group_));
  XFlush(dpy_);
}

}  // namespace orvanta::x11
