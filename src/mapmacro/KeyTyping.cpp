#include "mapmacro/KeyTyping.h"

#include "common/StageTrace.h"
#include "mapmacro/KeyNotation.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace orvanta {

std::vector<WindowId> matchWindows(const std::vector<TopLevelWindow>& windows, const std::string& title) {
  std::vector<WindowId> exact;
  std::vector<WindowId> prefix;
  for (const auto& window : windows) {
    if (window.title == title) {
      exact.push_back(window.id);
    } else if (window.title.compare(0, title.size(), title) == 0) {
      prefix.push_back(window.id);
    }
  }
  exact.insert(exact.end(), prefix.begin(), prefix.end());
  return exact;
}

std::string describeKey(const KeyAction& action) {
  if (action.named) return "the key {" + keyName(action.key) + "}";
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(action.character));
  const char32_t c = action.character;
  if (c < 0x20 || c == 0x7f) return std::string("the character ") + code;
  std::string utf8;
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xC0 | (c >> 6));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    utf8 += static_cast<char>(0xE0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | (c >> 18));
    utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  }
  return "the character '" + utf8 + "' (" + code + ")";
}

std::string noKeyFor(const KeyAction& action) {
  return "the keyboard has no key for " + describeKey(action) + "; the line was not typed";
}

std::vector<WindowId> KeyTyping::findWindows(const std::string& title) const {
  return matchWindows(driver_.topLevelWindows(), title);
}

bool KeyTyping::waitUntilFocused(std::chrono::milliseconds limit) {
  const auto until = driver_.now() + limit;
  for (;;) {
    // The program has taken the focus only once it has handled the change.
    // A window of its own may hold it (a dialog that keeps its owner from
    // taking it back).
    if (const WindowId focus = driver_.focusedWindow();
        ours(focus) && driver_.roundTrip(programWindow()) && driver_.focusedWindow() == focus) {
      focus_ = focus;
      return true;
    }
    if (driver_.now() >= until) return false;
    driver_.waitForChange(limits_.poll);
  }
}

bool KeyTyping::activateWindow(const std::string& title, const UserRequest* user) {
  // A hold the last macro left (it ended without giving the focus back).
  endHold();
  disturbed_ = false;
  unattended_ = user == nullptr;
  if (title.empty()) return false;
  // A new macro begins: a window the last one's final line may still open is
  // not waited for (the next line would have waited; there is none).
  settlePending_ = false;
  // The window of the last activation, while it still carries exactly this
  // title, spares a walk through every window on the screen.
  const WindowState state = target_ ? driver_.stateOf(target_) : WindowState::Gone;
  const bool same =
      (state == WindowState::Shown || state == WindowState::Minimised) && driver_.titleOf(target_) == title;
  if (!same) {
    const auto found = findWindows(title);
    if (found.empty()) return false;
    target_ = found.front();
  }
  if (unattended_) {
    if (personAtWork()) return false;
    holding_ = driver_.holdUserKeys();
    // A key of theirs between the look and the hold went to their own window.
    if (personAtWork()) {
      endHold();
      return false;
    }
  }
  const WindowId before = driver_.focusedWindow();
  returnTo_ = ours(before) ? kNoWindow : before;
  if (same && state == WindowState::Shown && ours(before)) {
    focus_ = before;
    return true;
  }
  driver_.activate(target_);
  bool focused = waitUntilFocused(limits_.activation);
  // A window manager that ignored the request: the focus is taken directly.
  if (!focused && driver_.stateOf(target_) == WindowState::Shown) {
    driver_.takeFocus(target_);
    focused = waitUntilFocused(std::chrono::milliseconds(500));
  }
  if (focused && !personAtWork()) return true;
  // The person's window gets the focus back, with whatever they typed meanwhile.
  if (unattended_) returnFocus();
  return false;
}

bool KeyTyping::personAtWork() {
  if (!unattended_) return false;
  if (holding_ && driver_.userKeysKept() > 0) personAt_ = driver_.now();
  if (!userInputRecently()) return false;
  disturbed_ = true;
  return true;
}

void KeyTyping::endHold() {
  if (!holding_) return;
  holding_ = false;
  if (driver_.userKeysKept() > 0) personAt_ = driver_.now();
  driver_.releaseUserKeys();
}

void KeyTyping::returnFocus() {
  const WindowId to = std::exchange(returnTo_, kNoWindow);
  // Where the user has moved the focus meanwhile, it stays.
  if (to != kNoWindow && !ours(to) && driver_.stateOf(to) == WindowState::Shown && ours(driver_.focusedWindow())) {
    driver_.activate(to);
    if (holding_) {
      // The keys held for the person go only once their window has the focus.
      const auto focusedThere = [&](std::chrono::milliseconds limit) {
        for (const auto until = driver_.now() + limit; driver_.focusedWindow() != to;) {
          if (driver_.now() >= until) return false;
          driver_.waitForChange(limits_.poll);
        }
        return true;
      };
      if (!focusedThere(limits_.activation)) {
        driver_.takeFocus(to);
        focusedThere(std::chrono::milliseconds(500));
      }
    }
  }
  endHold();
}

bool KeyTyping::userInputRecently() {
  // A key of theirs held back from the map program.
  if (driver_.now() < personAt_ + limits_.userPause) return true;
  // Taken before asking: the input then counts as no later than it was.
  const auto asked = driver_.now();
  const auto since = driver_.sinceLastInput();
  if (!since || *since >= limits_.userPause) return false;
  // Our own keys count as input too; only input after them is the user's.
  // The system counts whole milliseconds.
  constexpr auto kResolution = std::chrono::milliseconds(2);
  return asked - *since > lastKeysAt_ + kResolution;
}

std::optional<std::string> KeyTyping::settle() {
  const auto start = driver_.now();
  WindowId focus = driver_.focusedWindow();
  struct Waiting {
    WindowId window;
    bool wasShown = false;
    bool givenFocus = false;
  };
  std::vector<Waiting> waiting;
  int quiet = 0;
  bool changed = false;
  for (;;) {
    const bool answered = driver_.roundTrip(programWindow());
    const auto appeared = driver_.windowsAppeared(target_);
    const WindowId now = driver_.focusedWindow();
    const bool news = !appeared.empty() || now != focus;
    changed = changed || news;
    focus = now;
    for (const WindowId window : appeared) {
      if (std::none_of(waiting.begin(), waiting.end(), [&](const Waiting& w) { return w.window == window; })) {
        waiting.push_back({window});
      }
    }
    // A window that got the focus, or went away after it was shown, is no
    // longer waited for.
    std::erase_if(waiting, [&](Waiting& w) {
      const WindowState state = driver_.stateOf(w.window);
      if (state == WindowState::Shown) w.wasShown = true;
      return w.window == focus || state == WindowState::Gone || (w.wasShown && state != WindowState::Shown);
    });
    if (!answered) break;  // hung or gone: nothing more to learn from it
    if (waiting.empty()) {
      quiet = news ? 0 : quiet + 1;
      if (quiet < limits_.quietRoundTrips) continue;
      // A window or a focus that changed shows the keys were read; with
      // nothing changed, round trips alone do not.
      const auto quietFrom = lastKeysAt_ + limits_.quietTime;
      const auto at = driver_.now();
      if (changed || at >= quietFrom) break;
      // Paced, not back to back: the program's loop gets turns with no
      // round trip of ours to answer.
      driver_.waitForChange(std::min(limits_.poll, std::chrono::ceil<std::chrono::milliseconds>(quietFrom - at)));
      continue;
    }
    quiet = 0;
    const auto waited = driver_.now() - start;
    if (waited >= limits_.dialogFocus) {
      // One that never showed was made for later, or for nothing: no stop.
      if (std::any_of(waiting.begin(), waiting.end(), [](const Waiting& w) { return w.wasShown; })) {
        return std::string(kDialogWithoutFocus);
      }
      break;
    }
    if (waited >= limits_.dialogFocusGrace) {
      // Shown but not focused after a moment: it is handed the focus.
      for (auto& w : waiting) {
        if (w.wasShown && !w.givenFocus) {
          w.givenFocus = true;
          driver_.activate(w.window);
        } else if (w.givenFocus && waited >= 2 * limits_.dialogFocusGrace) {
          driver_.takeFocus(w.window);
        }
      }
    }
    driver_.waitForChange(limits_.poll);
  }
  if (ours(focus)) focus_ = focus;
  return std::nullopt;
}

std::optional<std::string> KeyTyping::checkFocus() {
  WindowId focus = driver_.focusedWindow();
  if (focus == focus_ && focus != kNoWindow) return std::nullopt;
  if (ours(focus)) {
    // Another window of the program than where the last step left the
    // focus: the program is still at work (a dialog opening or closing).
    if (auto error = settle()) return error;
    focus = driver_.focusedWindow();
    if (ours(focus)) {
      focus_ = focus;
      return std::nullopt;
    }
  }
  if (focus == kNoWindow && driver_.stateOf(target_) == WindowState::Shown) {
    // A dialog of the map program that closed can leave the focus with no
    // window at all (small window managers do not hand it back): the map
    // window takes it again. A window of another program keeps it.
    if (waitUntilFocused(limits_.poll * 5)) return std::nullopt;
    driver_.takeFocus(target_);
    if (waitUntilFocused(std::chrono::milliseconds(500))) return std::nullopt;
  }
  return std::string(kFocusMovedStop);
}

std::optional<std::string> KeyTyping::sendKeys(const std::vector<KeyAction>& keys,
                                               const std::function<bool()>& keepGoing) {
  if (target_ == kNoWindow || driver_.stateOf(target_) == WindowState::Gone) return std::string(kNoMapWindow);
  if (settlePending_) {
    settlePending_ = false;
    if (auto error = settle()) return error;
  }
  if (personAtWork()) return std::string(kPersonAtWork);
  if (auto error = checkFocus()) return personAtWork() ? std::string(kPersonAtWork) : *error;
  // A line this keyboard cannot type is not typed at all.
  if (const auto bad = driver_.firstUntypeable(keys)) {
    return noKeyFor(keys[*bad]);
  }

  driver_.beginLine();
  std::optional<std::string> stopped;
  std::size_t sinceAsked = 0;
  int refusedInARow = 0;
  bool programAnswers = true;
  for (std::size_t i = 0; i < keys.size();) {
    // A long line asks now and then whether to go on; the caller may let the
    // event loop run there. Nothing of the driver's is held meanwhile.
    if (sinceAsked >= limits_.keysPerRun) {
      sinceAsked = 0;
      // The program reads one run before the next goes: keys piled up in it
      // would go on arriving long after Escape, and flood the display.
      // One that does not answer is not waited for again in this line.
      if (programAnswers) programAnswers = driver_.roundTrip(programWindow());
      if (keepGoing && !keepGoing()) {
        stopped = kLineStopped;
        break;
      }
      // The event loop ran: the focus must still be where it was.
      if ((stopped = checkFocus())) break;
    }
    // Checked before every run: the line stops short of its next key, its Enter too.
    if (personAtWork()) {
      stopped = kPersonAtWork;
      break;
    }
    const std::size_t run = std::min(limits_.keysPerRun - sinceAsked, keys.size() - i);
    std::size_t typed = 0;
    const RunOutcome outcome = driver_.typeRun(&keys[i], run, focus_, typed);
    if (typed) lastKeysAt_ = driver_.now();
    i += typed;
    sinceAsked += typed;
    if (typed) refusedInARow = 0;
    if (outcome == RunOutcome::FocusElsewhere) {
      // The line's own keys may have opened a window of the program: the
      // run goes there once the program has settled, else nowhere.
      if (!ours(driver_.focusedWindow()) || ++refusedInARow > 3) {
        stopped = kFocusMovedStop;
        break;
      }
      if ((stopped = checkFocus())) break;
      continue;
    }
    if (outcome == RunOutcome::KeyboardHeld) {
      stopped = kKeyboardHeldStop;
      break;
    }
    if (outcome == RunOutcome::Refused) {
      stopped = driver_.refusal();
      break;
    }
    refusedInARow = 0;
  }
  // Whose keys these were, the keystroke core does not know: displays go one
  // at a time, so the trace takes the first after a station's look-up.
  trace::mark("keys-sent", "*");
  driver_.endLine();
  // Letting the modifiers go is input of ours too.
  lastKeysAt_ = driver_.now();
  // A click elsewhere or a menu opened is the person at work: their stop, not a fault.
  if (stopped && personAtWork()) return std::string(kPersonAtWork);
  if (stopped) return stopped;
  // Twice: the first answer can come before every key of the same read is handled.
  if (driver_.roundTrip(programWindow())) driver_.roundTrip(programWindow());
  settlePending_ = true;
  return std::nullopt;
}

}  // namespace orvanta
