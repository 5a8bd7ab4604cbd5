#pragma once

// The keystroke core: finds the map window by its title, brings it to the
// front and types a macro's lines into it through a platform's KeyDriver.
// Its rules hold on every platform:
//
// - a title matches exactly, else by its beginning;
// - keys go in runs; before each run the focus must be where the previous
//   step left it, and the run is refused as a whole when it is not;
// - a window of the map program itself (a dialog the keys opened) may take
//   the keys, but only once the program has settled: after a line, the next
//   line waits until the program has handled every key and no window of it
//   has appeared, been shown or taken the focus for a few round trips; a new
//   window is waited for until it holds the focus;
// - a window of another program, or another program holding the keyboard,
//   stops the macro before its next key;
// - keys nobody asked for just now (a tracked station's move) never go
//   while the person is at work: that is asked again before the window is
//   activated and before every run, the person's keys are held from every
//   window while ours go (where the system can), and a key of theirs stops
//   the macro; their window then gets the focus back, with what they typed.

#include "services/KeyDriver.h"
#include "services/Services.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

inline constexpr const char* kFocusMovedStop = "the focus has moved away from the map window; the macro was stopped";
inline constexpr const char* kKeyboardHeldStop =
    "an open menu, a drag or a screen lock holds the keyboard; the macro was stopped";
inline constexpr const char* kLineStopped = "the line was stopped";
inline constexpr const char* kNoMapWindow = "no map window has been activated";
inline constexpr const char* kPersonAtWork = "the person at the keyboard is at work; the keys wait for a pause";
inline constexpr const char* kDialogWithoutFocus =
    "a window the map program opened did not take the focus; the macro was stopped";

// The windows whose title equals `title`, then those whose title begins with it.
std::vector<WindowId> matchWindows(const std::vector<TopLevelWindow>& windows, const std::string& title);

// An action as messages name it: "the key {F5}", "the character 'é' (U+00E9)".
std::string describeKey(const KeyAction& action);
// Why a line was not typed at all: the keyboard cannot type one of its keys.
std::string noKeyFor(const KeyAction& action);

struct KeyTypingLimits {
  std::chrono::milliseconds activation{2000};
  // How long a window the keys opened may take to hold the focus. It is
  // waited for only when one appeared.
  std::chrono::milliseconds dialogFocus{4000};
  // A window that is shown but not focused after this long is given the focus.
  std::chrono::milliseconds dialogFocusGrace{300};
  // Round trips in a row with nothing new before a program counts as settled.
  // A program may show a window a few turns of its loop after the key, and
  // each round trip lasts at least one turn.
  int quietRoundTrips = 3;
  // And, unless a window or the focus changed meanwhile, this long since the
  // last key: a toolkit may answer round trips ahead of the keys it has read
  // (Qt on a busy machine answered five, 8 ms before it handled the key that
  // opened a dialog).
  std::chrono::milliseconds quietTime{40};
  std::size_t keysPerRun = 32;
  std::chrono::milliseconds poll{10};
  // Input this recent means the user is at work.
  std::chrono::milliseconds userPause{2000};
};

class KeyTyping : public MapWindowDriver {
 public:
  explicit KeyTyping(KeyDriver& driver, KeyTypingLimits limits = {}) : driver_(driver), limits_(limits) {}

  bool activateWindow(const std::string& title, const UserRequest* user = nullptr) override;
  std::optional<std::string> sendKeys(const std::vector<KeyAction>& keys,
                                      const std::function<bool()>& keepGoing = {}) override;

  void returnFocus() override;
  bool userInputRecently() override;
  bool disturbed() const override { return disturbed_; }

  std::vector<WindowId> findWindows(const std::string& title) const;

 private:
  // Until a window of the map program has the focus and the program has
  // handled the change.
  bool waitUntilFocused(std::chrono::milliseconds limit);
  // Until the program has handled what it got and stayed quiet; an error
  // text when a window it opened never took the focus.
  std::optional<std::string> settle();
  // Where the keys may go now, or why they may not.
  std::optional<std::string> checkFocus();
  bool ours(WindowId window) { return window != kNoWindow && driver_.sameProgram(window, target_); }
  // The program is asked through its map window, whichever of its windows
  // got the keys: a dialog the keys closed may be hidden or gone before it
  // could answer, and one program answers in the order it got everything.
  WindowId programWindow() const { return target_; }
  // For keys nobody asked for: the person is at work, so nothing may go.
  bool personAtWork();
  // The person's keys, held since the activation, go to their window, which
  // has the focus back by then where it can be given.
  void endHold();

  KeyDriver& driver_;
  KeyTypingLimits limits_;
  WindowId target_ = kNoWindow;
  // Where the last step left the focus; the next run must find it there.
  WindowId focus_ = kNoWindow;
  // A line was typed: the program may still open a window for it. The next
  // line settles first; the last line of a macro waits for nothing.
  bool settlePending_ = false;
  // The window of another program that had the focus before the last activation.
  WindowId returnTo_ = kNoWindow;
  // When the last of our keys reached the display: input since then is the user's.
  std::chrono::steady_clock::time_point lastKeysAt_ = std::chrono::steady_clock::time_point::min();
  // When a key of the person's was last seen held back from a window.
  std::chrono::steady_clock::time_point personAt_ = std::chrono::steady_clock::time_point::min();
  // The activation was for keys nobody asked for just now.
  bool unattended_ = false;
  // The person's keys are held from every window.
  bool holding_ = false;
  bool disturbed_ = false;
};

}  // namespace orvanta
