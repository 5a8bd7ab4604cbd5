/*
 * Keeps a compiled XKB keymap together with the text it came from, because keys are added by
 * editing the text and compiling it anew. Lookups use the compiled map, while the text is what
 * gets sent to the compositor. Both are replaced together, and a changed flag tells the sender
 * when to send again.
 */
#include "platform/wayland/VirtualKeymap.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <string_view>

namespace orvanta::wayland {

namespace {

// Where a section's body begins: just after its opening brace.
std::size_t sectionBody(const std::string& text, std::string_view section) {
  // The first mention of the section name counts, and the body starts after the next brace; npos
  // when either is absent.
  const std::size_t at = text.find(section);
  if (at == std::string::npos) return std::string::npos;
  const std::size_t brace = text.find('{', at);
  return brace == std::string::npos ? brace : brace + 1;
}

}  // namespace

VirtualKeymap::VirtualKeymap(const std::string& text) : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
  if (!context_) return;
  if (!text.empty() && compile(text)) return;
  // Empty names make libxkbcommon use its defaults. The result is written out and compiled again
  // so that text_ holds the matching text, which add needs.
  xkb_rule_names names{};
  if (xkb_keymap* standard = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
    char* written = xkb_keymap_get_as_string(standard, XKB_KEYMAP_FORMAT_TEXT_V1);
    xkb_keymap_unref(standard);
    if (written) {
      compile(written);
      std::free(written);
    }
  }
}

VirtualKeymap::~VirtualKeymap() {
  if (keymap_) xkb_keymap_unref(keymap_);
  if (context_) xkb_context_unref(context_);
}

// On failure the former map, text and flag stay as they were, so a bad text never costs a working
// keymap.
bool VirtualKeymap::compile(const std::string& text) {
  xkb_keymap* made =
      xkb_keymap_new_from_string(context_, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!made) return false;
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = made;
  text_ = text;
  changed_ = true;
  return true;
}

// Searches the first layout only. An unshifted place wins even when a shifted one came earlier in
// code order. On a US layout "a" is on XKB code 38, giving code 30 without Shift, and "A" gives 30
// with it.
std::optional<VirtualKeymap::Key> VirtualKeymap::find(std::uint32_t keysym) const {
  if (!keymap_) return std::nullopt;
  std::optional<Key> shifted;
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= xkb_keymap_max_keycode(keymap_); ++code) {
    // Codes below 8 have no evdev number, and the unsigned subtraction would wrap.
    if (code < 8) continue;
    for (xkb_level_index_t level = 0; level < 2 && level < xkb_keymap_num_levels_for_key(keymap_, code, 0); ++level) {
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms) != 1 || syms[0] != keysym) continue;
      // The second level is Shift's only where the key's type says so.
      if (level == 0) return Key{code - 8, false};
      if (!shifted) shifted = Key{code - 8, true};
    }
  }
  return shifted;
}

std::uint32_t VirtualKeymap::modifierMask(const char* name) const {
  if (!keymap_) return 0;
  const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap_, name);
  // The index becomes a bit: Control, at index 2, gives 4.
  return index == XKB_MOD_INVALID ? 0 : 1u << index;
}

// Edits a copy of the text, so running out of free codes leaves the map untouched. Repeated
// symbols share one new key, and those already found need none.
bool VirtualKeymap::add(const std::vector<std::uint32_t>& keysyms) {
  if (!keymap_) return false;
  std::vector<std::uint32_t> missing;
  for (const std::uint32_t sym : keysyms) {
    bool listed = false;
    for (const std::uint32_t m : missing) listed = listed || m == sym;
    if (!listed && !find(sym)) missing.push_back(sym);
  }
  if (missing.empty()) return true;
  std::string text = text_;
  std::string names;
  std::string symbols;
  std::size_t used = 0;
  // Free codes are taken from the highest downwards, one for each missing symbol.
  for (xkb_keycode_t code = xkb_keymap_max_keycode(keymap_); code >= 8 && used < missing.size(); --code) {
    // A code with a name already has a line in the key codes; one with
    // symbols is the user's.
    if (xkb_keymap_num_layouts_for_key(keymap_, code) != 0) continue;
    std::string name;
    if (const char* existing = xkb_keymap_key_get_name(keymap_, code)) {
      name = existing;
    } else {
      // An unnamed code 255 gets the entry "<O255> = 255;" in the key codes, and its symbols line
      // then refers to <O255>.
      name = "O" + std::to_string(code);
      names += " <" + name + "> = " + std::to_string(code) + ";";
    }
    char sym[64] = {};
    xkb_keysym_get_name(missing[used++], sym, sizeof sym);
    symbols += " key <" + name + "> { [ " + std::string(sym) + " ] };";
  }
  if (used < missing.size()) return false;
  const std::size_t codes = sectionBody(text, "xkb_keycodes");
  if (codes == std::string::npos) return false;
  text.insert(codes, names);
  // Searched for only after the first insertion, which has moved everything behind it.
  const std::size_t body = sectionBody(text, "xkb_symbols");
  if (body == std::string::npos) return false;
  text.insert(body, symbols);
  // Compiling is not enough: each missing symbol must also be found in the new map.
  return compile(text) && [&] {
    for (const std::uint32_t sym : missing) {
      if (!find(sym)) return false;
    }
    return true;
  }();
}

// Reading the flag clears it, so a caller that gets true has to send the text.
bool VirtualKeymap::takeChanged() {
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

}  // namespace orvanta::wayland
