#pragma once

// What typing into another program's window needs from a window system, and
// nothing more. Which window is meant, when keys may go and what a stop says
// are the keystroke core's rules (mapmacro/KeyTyping), the same on every
// platform; a driver lists windows, moves the focus, asks a program whether
// it has handled what it got, and types one run of keys.

#include "services/KeyAction.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// A top-level window of the window system; 0 is none.
using WindowId = std::uint64_t;
inline constexpr WindowId kNoWindow = 0;

enum class WindowState : std::uint8_t {
  Gone,    // destroyed, or never was
  Hidden,  // exists but is not shown (made and not shown yet, or closed and kept)
  Shown,
  Minimised,  // or on another desktop
};

struct TopLevelWindow {
  WindowId id = kNoWindow;
  std::string title;  // UTF-8
  WindowState state = WindowState::Shown;
};

enum class RunOutcome : std::uint8_t {
  Typed,
  FocusElsewhere,  // the focus was not on the window the run was meant for
  KeyboardHeld,    // another program holds the keyboard (an open menu, a drag, a screen lock)
  Refused,         // the system would not take the keys; refusal() says why
};

class KeyDriver {
 public:
  virtual ~KeyDriver() = default;

  // The top-level windows with a title that are shown or minimised, in the
  // window system's order.
  virtual std::vector<TopLevelWindow> topLevelWindows() = 0;
  virtual std::optional<std::string> titleOf(WindowId window) = 0;
  virtual WindowState stateOf(WindowId window) = 0;

  // Asks the window system to bring `window` to the front with the keyboard
  // focus, from a minimised state or another desktop too, as a task bar does.
  // Returns at once; the focus follows later.
  virtual void activate(WindowId window) = 0;
  // Gives `window` the focus directly, where asking did not do it (no window
  // manager, or one that ignored the request). Returns at once.
  virtual void takeFocus(WindowId window) = 0;

  // The top-level window that keys go to now, once its program has taken the
  // focus; kNoWindow while nobody has it.
  virtual WindowId focusedWindow() = 0;
  // `window` belongs to the program of `main`: the same process, or a window
  // it owns (a dialog).
  virtual bool sameProgram(WindowId window, WindowId main) = 0;

  // One round trip to the program of `window`: true once it has handled
  // everything sent to it before the call, false when it did not answer
  // within the driver's own limit (hung, or gone).
  virtual bool roundTrip(WindowId window) = 0;
  // Top-level windows of the program of `main` that were made or shown since
  // the last call or the last beginLine (no menus, no tooltips).
  virtual std::vector<WindowId> windowsAppeared(WindowId main) = 0;
  // Returns when the window system reports something, or after `limit`.
  virtual void waitForChange(std::chrono::milliseconds limit) = 0;
  // How long ago the last key press or click reached the display, the
  // keys typed here included; nothing where the system cannot tell.
  virtual std::optional<std::chrono::milliseconds> sinceLastInput() { return std::nullopt; }
  // The person's keys, kept from every window while the add-on types for
  // itself: from holdUserKeys until releaseUserKeys no key of theirs reaches
  // a window, and the driver's own keys still go where the focus is.
  // releaseUserKeys types what was kept, in the order pressed, into the
  // window that has the focus then. holdUserKeys is false where the system
  // cannot hold them (someone else holds the keyboard, or no way exists).
  virtual bool holdUserKeys() { return false; }
  // How many of the person's key presses the hold has kept so far.
  virtual std::size_t userKeysKept() { return 0; }
  virtual void releaseUserKeys() {}
  // The clock every limit is measured with.
  virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }

  // The first of `keys` this keyboard has no way to type, if any.
  virtual std::optional<std::size_t> firstUntypeable(const std::vector<KeyAction>& keys) = 0;
  // Around each line: the user's Caps Lock, layout and held modifiers set
  // aside, and every modifier let go and the user's state put back after it.
  // beginLine also forgets which windows appeared before it.
  virtual void beginLine() = 0;
  virtual void endLine() = 0;
  // Types `keys` if `focus` has the keyboard focus and no other program holds
  // the keyboard, checked and typed as one step that no other input can come
  // between. A driver may split the run where a key needs it (a character
  // the layout lacks); each part is checked the same way, and `typed` says
  // how many keys went before a part was refused.
  virtual RunOutcome typeRun(const KeyAction* keys, std::size_t count, WindowId focus, std::size_t& typed) = 0;
  // Why the last run was Refused, for the status line.
  virtual std::string refusal() const = 0;
};

}  // namespace orvanta
