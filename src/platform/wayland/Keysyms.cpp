/*
 * Turns a key action into the XKB symbol that is then looked up in a keymap. Characters go through
 * libxkbcommon's Unicode conversion, named keys through a table, and function keys by their
 * distance from F1.
 */
#include "platform/wayland/Keysyms.h"

#include <xkbcommon/xkbcommon.h>

namespace orvanta::wayland {

std::uint32_t keysymOf(const KeyAction& action) {
  if (!action.named) {
    const char32_t c = action.character;
    if (c == '\t') return XKB_KEY_Tab;
    // A line feed would otherwise convert to the Linefeed symbol, which is not what the Enter key
    // types.
    if (c == '\n' || c == '\r') return XKB_KEY_Return;
    // Gives 0, XKB's "no symbol", for a character that has none.
    return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c));
  }
  switch (action.key) {
    case NamedKey::Enter: return XKB_KEY_Return;
    case NamedKey::Tab: return XKB_KEY_Tab;
    case NamedKey::Escape: return XKB_KEY_Escape;
    case NamedKey::Backspace: return XKB_KEY_BackSpace;
    case NamedKey::Delete: return XKB_KEY_Delete;
    case NamedKey::Insert: return XKB_KEY_Insert;
    case NamedKey::Home: return XKB_KEY_Home;
    case NamedKey::End: return XKB_KEY_End;
    case NamedKey::PageUp: return XKB_KEY_Prior;
    case NamedKey::PageDown: return XKB_KEY_Next;
    case NamedKey::Up: return XKB_KEY_Up;
    case NamedKey::Down: return XKB_KEY_Down;
    case NamedKey::Left: return XKB_KEY_Left;
    case NamedKey::Right: return XKB_KEY_Right;
    case NamedKey::Break: return XKB_KEY_Break;
    case NamedKey::CapsLock: return XKB_KEY_Caps_Lock;
    case NamedKey::NumLock: return XKB_KEY_Num_Lock;
    case NamedKey::ScrollLock: return XKB_KEY_Scroll_Lock;
    case NamedKey::PrintScreen: return XKB_KEY_Print;
    case NamedKey::Help: return XKB_KEY_Help;
    case NamedKey::KeypadAdd: return XKB_KEY_KP_Add;
    case NamedKey::KeypadSubtract: return XKB_KEY_KP_Subtract;
    case NamedKey::KeypadMultiply: return XKB_KEY_KP_Multiply;
    case NamedKey::KeypadDivide: return XKB_KEY_KP_Divide;
    // F5 is four past F1 and gives XKB_KEY_F1 + 4, so the function keys must stay consecutive in
    // NamedKey. A named key without a case above also lands here, so each new one needs its own.
    default:
      return XKB_KEY_F1 + static_cast<std::uint32_t>(static_cast<int>(action.key) - static_cast<int>(NamedKey::F1));
  }
}

}  // namespace orvanta::wayland
