/*
 * Fetches the seat's keymap over a Wayland connection of its own, opened and closed within one
 * call. Each event handler asks for the next object: the registry gives the seat, the seat its
 * keyboard, and the keyboard sends the keymap, which is gathered in a Reading on the caller's
 * stack. The decoding of the keymap descriptor stands apart, so that other keyboard listeners can
 * use it.
 */
#include "platform/wayland/Keysyms.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace orvanta::wayland {

namespace {

struct Reading {
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  std::string keymap;
};

void onKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  static_cast<Reading*>(data)->keymap = keymapText(format, fd, size);
}
void onEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void onLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void onKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void onModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void onRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
// libwayland aborts when an event arrives for an empty listener slot, so the events of no interest
// have handlers that do nothing.
const wl_keyboard_listener kKeyboard = {onKeymap, onEnter, onLeave, onKey, onModifiers, onRepeat};

void onCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto& r = *static_cast<Reading*>(data);
  // Capabilities can be announced again; the check keeps to one keyboard.
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !r.keyboard) {
    r.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(r.keyboard, &kKeyboard, &r);
  }
}
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat = {onCapabilities, onSeatName};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto& r = *static_cast<Reading*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !r.seat) {
    // Version 5 is the ceiling because the keyboard inherits the seat's version, and the listeners
    // here cover the events up to it.
    r.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    wl_seat_add_listener(r.seat, &kSeat, &r);
  }
}
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {onGlobal, onGlobalRemove};

}  // namespace

// Takes ownership of fd and closes it on every path, whether or not text was read; the caller must
// not use it afterwards.
std::string keymapText(std::uint32_t format, int fd, std::uint32_t size) {
  std::string text;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
      // The announced size counts the closing NUL; strnlen leaves that out and stays within the
      // mapping if there is none.
      text.assign(static_cast<const char*>(mapped), strnlen(static_cast<const char*>(mapped), size));
      ::munmap(mapped, size);
    }
  }
  ::close(fd);
  return text;
}

// Each round trip delivers the answers to requests made during the one before, so the three steps
// need three. Without a keyboard on the seat the keymap stays empty.
std::string readSeatKeymap() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return {};
  Reading r;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &r);
  // The seat, then its keyboard, then the keymap.
  for (int i = 0; i < 3; ++i) wl_display_roundtrip(display);
  // Objects made on the connection are released before it is closed.
  if (r.keyboard) wl_keyboard_destroy(r.keyboard);
  if (r.seat) wl_seat_destroy(r.seat);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return r.keymap;
}

}  // namespace orvanta::wayland
