#pragma once

// The send-keys notation of macro lines, parsed into key actions:
//
//   a, Z, 7, ...      the character itself
//   + ^ %             Shift, Ctrl, Alt with the next key, or with every key of
//                     a group in parentheses: %(fg), +^a
//   ~                 Enter
//   {NAME} {NAME n}   a named key (case-insensitive), n times: {TAB}, {LEFT 3}
//   {c} {c n}         a character that has a meaning here, typed as itself:
//                     {+} {^} {%} {~} {(} {)} {{} {}} {[} {]}, or any other
//                     single character
//
// Pure: nothing here touches a keyboard.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta {

enum class NamedKey : std::uint8_t {
  Enter, Tab, Escape, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  Up, Down, Left, Right, Break, CapsLock, NumLock, ScrollLock, PrintScreen, Help,
  KeypadAdd, KeypadSubtract, KeypadMultiply, KeypadDivide,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16,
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

struct NotationError {
  std::string message;  // says what is wrong and where
};

using ParsedKeys = std::variant<std::vector<KeyAction>, NotationError>;

// The key actions of one macro line (UTF-8), or what breaks the notation.
ParsedKeys parseKeyNotation(std::string_view line);

// `literal` written in the notation so that it types exactly its own
// characters: every character with a meaning is put in braces, and control
// characters, which could only press keys, are left out.
std::string escapeForNotation(std::string_view literal);

// The name used in messages and traces, e.g. "ENTER", "F5".
std::string keyName(NamedKey key);

}  // namespace orvanta
