#pragma once

// Keys as XKB names them, for every route that types by symbol or looks a
// symbol up in a keymap.

#include "services/KeyAction.h"

#include <cstdint>
#include <string>

namespace orvanta::wayland {

// The XKB symbol a key or character types.
std::uint32_t keysymOf(const KeyAction& action);

// The keymap of the session's keyboard as the compositor hands it to every
// program (XKB text); empty when there is no Wayland session or it sent none.
std::string readSeatKeymap();

// The text of a keymap a wl_keyboard sent (its `keymap` event), and the
// descriptor closed; empty when it is not XKB text or cannot be read.
std::string keymapText(std::uint32_t format, int fd, std::uint32_t size);

}  // namespace orvanta::wayland
