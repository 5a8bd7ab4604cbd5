#pragma once

// The keymap a virtual keyboard types with: the user's own, so that a
// program reading key codes gets the keys it expects, with keys added only
// for characters the user's layout lacks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;

namespace orvanta::wayland {

class VirtualKeymap {
 public:
  // From the user's keymap in the XKB text form; the system's default
  // layout when it is empty or cannot be read.
  explicit VirtualKeymap(const std::string& text);
  ~VirtualKeymap();
  VirtualKeymap(const VirtualKeymap&) = delete;
  VirtualKeymap& operator=(const VirtualKeymap&) = delete;

  bool valid() const { return keymap_ != nullptr; }

  // A key as the protocol names it (the evdev code, the XKB code less 8).
  struct Key {
    std::uint32_t code = 0;
    bool shift = false;  // on the key's second level
  };
  // Where the symbol is, on a key's first level or its second with Shift.
  std::optional<Key> find(std::uint32_t keysym) const;
  // The mask of a modifier by its XKB name ("Shift", "Control", "Mod1"); 0 when the map lacks it.
  std::uint32_t modifierMask(const char* name) const;
  // Adds a key for each symbol the map lacks, on key codes that carry
  // nothing. False when there was no room; true when it changed or had them.
  bool add(const std::vector<std::uint32_t>& keysyms);
  // Whether the text changed since the last call: it must be sent again.
  bool takeChanged();
  const std::string& text() const { return text_; }

 private:
  bool compile(const std::string& text);

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  std::string text_;
  bool changed_ = true;
};

}  // namespace orvanta::wayland
