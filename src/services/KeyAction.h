#pragma once

// One key to type: a character, or a named key, with the modifiers held
// while it is pressed. What macro lines become, and what a keyboard driver
// types.

#include <cstdint>

namespace orvanta {

enum class NamedKey : std::uint8_t {
  Enter,
  Tab,
  Escape,
  Backspace,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  Up,
  Down,
  Left,
  Right,
  Break,
  CapsLock,
  NumLock,
  ScrollLock,
  PrintScreen,
  Help,
  KeypadAdd,
  KeypadSubtract,
  KeypadMultiply,
  KeypadDivide,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  F13,
  F14,
  F15,
  F16,
};

inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kCtrl = 2;
inline constexpr std::uint8_t kAlt = 4;

struct KeyAction {
  // A character (a Unicode code point), or a named key when `named` is set.
  char32_t character = 0;
  bool named = false;
  NamedKey key = NamedKey::Enter;
  std::uint8_t modifiers = 0;  // kShift | kCtrl | kAlt held while the key is pressed

  static KeyAction text(char32_t c, std::uint8_t mods = 0) { return {c, false, NamedKey::Enter, mods}; }
  static KeyAction press(NamedKey k, std::uint8_t mods = 0) { return {0, true, k, mods}; }
  bool operator==(const KeyAction&) const = default;
};

}  // namespace orvanta
