#pragma once

// A window system of the test's own for the keystroke core: windows with
// titles and programs, a focus, programs that handle their keys one turn of
// their loop per round trip and may open windows some turns later, and a
// clock that moves only when the core waits.

#include "services/KeyDriver.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::testing {

class FakeKeyDriver : public KeyDriver {
 public:
  struct Win {
    std::string title;
    int program = 0;
    WindowState state = WindowState::Shown;
  };
  std::map<WindowId, Win> windows;
  WindowId focus = kNoWindow;
  // Every key as the window that got it saw it: "Title x", "Title {TAB}".
  std::vector<std::string> typed;
  std::chrono::steady_clock::time_point clock{};
  bool keyboardHeld = false;
  std::set<char32_t> untypeable;
  // Windows whose activation focuses another (a modal dialog keeps its owner).
  std::map<WindowId, WindowId> modalFor;
  // Windows that nobody can give the focus to.
  std::set<WindowId> refusesFocus;
  // Programs that do not answer round trips.
  std::set<int> hung;
  // The window manager: activation requests it honours after this long (never: none).
  std::optional<std::chrono::milliseconds> activationDelay = std::chrono::milliseconds(5);
  // Called for each key as it is typed, with the window that got it.
  std::function<void(const KeyAction&, WindowId)> onKey;
  // When the last key or click reached the display, ours or the user's.
  std::optional<std::chrono::steady_clock::time_point> lastInput;
  void userTypes() { lastInput = clock; }
  // The person's keys: held from every window while the core holds them
  // (where `canHold`), else typed into the focused window as "Title c".
  bool canHold = false;
  bool holding = false;
  std::string kept;
  void personPresses(char c) {
    lastInput = clock;
    if (holding) {
      kept += c;
    } else {
      typed.push_back(windows[focus].title + " " + c);
    }
  }
  bool holdUserKeys() override {
    holding = canHold && !keyboardHeld;
    return holding;
  }
  std::size_t userKeysKept() override { return kept.size(); }
  void releaseUserKeys() override {
    holding = false;
    for (const char c : std::exchange(kept, {})) typed.push_back(windows[focus].title + " " + c);
  }
  int roundTrips = 0;
  // Keys typed that no round trip has seen the program read, and the most there were.
  std::size_t unread = 0;
  std::size_t mostUnread = 0;
  int linesBegun = 0;
  int linesEnded = 0;

  WindowId addWindow(const std::string& title, int program, WindowState state = WindowState::Shown) {
    const WindowId id = nextId_++;
    windows[id] = {title, program, state};
    appeared_.push_back(id);
    return id;
  }
  void show(WindowId id) {
    windows[id].state = WindowState::Shown;
    appeared_.push_back(id);
  }
  // Runs `what` when `program` has done `turns` more turns of its loop.
  void afterTurns(int program, int turns, std::function<void()> what) {
    atTurn_.push_back({program, turns_[program] + turns, std::move(what)});
  }
  // Runs `what` once the clock has moved on by `delay`.
  void after(std::chrono::milliseconds delay, std::function<void()> what) {
    atTime_.push_back({clock + delay, std::move(what)});
  }

  std::vector<TopLevelWindow> topLevelWindows() override {
    std::vector<TopLevelWindow> out;
    for (const auto& [id, w] : windows) {
      if (w.state == WindowState::Shown || w.state == WindowState::Minimised) out.push_back({id, w.title, w.state});
    }
    return out;
  }
  std::optional<std::string> titleOf(WindowId id) override {
    const auto found = windows.find(id);
    return found == windows.end() ? std::nullopt : std::optional<std::string>(found->second.title);
  }
  WindowState stateOf(WindowId id) override {
    const auto found = windows.find(id);
    return found == windows.end() ? WindowState::Gone : found->second.state;
  }
  void activate(WindowId id) override {
    if (!activationDelay) return;
    after(*activationDelay, [this, id] {
      if (!windows.count(id) || refusesFocus.count(id)) return;
      windows[id].state = WindowState::Shown;
      focus = modalFor.count(id) ? modalFor[id] : id;
    });
  }
  void takeFocus(WindowId id) override {
    if (windows.count(id) && windows[id].state == WindowState::Shown && !refusesFocus.count(id)) focus = id;
  }
  WindowId focusedWindow() override { return focus; }
  bool sameProgram(WindowId a, WindowId b) override {
    return windows.count(a) && windows.count(b) && windows[a].program == windows[b].program;
  }
  bool roundTrip(WindowId id) override {
    ++roundTrips;
    const int program = windows.count(id) ? windows[id].program : -1;
    if (program < 0 || hung.count(program)) {
      advance(std::chrono::milliseconds(2000));
      return false;
    }
    advance(std::chrono::microseconds(200));
    unread = 0;
    ++turns_[program];
    for (std::size_t i = 0; i < atTurn_.size();) {
      if (atTurn_[i].program == program && atTurn_[i].turn <= turns_[program]) {
        auto what = std::move(atTurn_[i].what);
        atTurn_.erase(atTurn_.begin() + static_cast<std::ptrdiff_t>(i));
        what();
      } else {
        ++i;
      }
    }
    return true;
  }
  std::vector<WindowId> windowsAppeared(WindowId main) override {
    std::vector<WindowId> out;
    for (const WindowId id : appeared_) {
      if (sameProgram(id, main)) out.push_back(id);
    }
    appeared_.clear();
    return out;
  }
  void waitForChange(std::chrono::milliseconds limit) override { advance(limit); }
  std::optional<std::chrono::milliseconds> sinceLastInput() override {
    if (!lastInput) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock - *lastInput);
  }
  void wait(std::chrono::milliseconds time) { advance(time); }
  std::chrono::steady_clock::time_point now() override { return clock; }

  std::optional<std::size_t> firstUntypeable(const std::vector<KeyAction>& keys) override {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (!keys[i].named && untypeable.count(keys[i].character)) return i;
    }
    return std::nullopt;
  }
  void beginLine() override {
    ++linesBegun;
    appeared_.clear();
  }
  void endLine() override { ++linesEnded; }
  RunOutcome typeRun(const KeyAction* keys, std::size_t count, WindowId expected, std::size_t& done) override {
    done = 0;
    if (focus != expected) return RunOutcome::FocusElsewhere;
    if (keyboardHeld) return RunOutcome::KeyboardHeld;
    for (std::size_t i = 0; i < count; ++i) {
      const KeyAction& key = keys[i];
      typed.push_back(windows[focus].title + " " +
                      (key.named ? std::string("{key}") : std::string(1, static_cast<char>(key.character))));
      done = i + 1;
      mostUnread = std::max(mostUnread, ++unread);
      lastInput = clock;
      if (onKey) onKey(key, focus);
    }
    return RunOutcome::Typed;
  }
  std::string refusal() const override { return "refused"; }

 private:
  template <typename Duration>
  void advance(Duration by) {
    clock += by;
    for (std::size_t i = 0; i < atTime_.size();) {
      if (atTime_[i].when <= clock) {
        auto what = std::move(atTime_[i].what);
        atTime_.erase(atTime_.begin() + static_cast<std::ptrdiff_t>(i));
        what();
      } else {
        ++i;
      }
    }
  }
  struct TurnAction {
    int program;
    int turn;
    std::function<void()> what;
  };
  struct TimeAction {
    std::chrono::steady_clock::time_point when;
    std::function<void()> what;
  };
  WindowId nextId_ = 100;
  std::map<int, int> turns_;
  std::vector<TurnAction> atTurn_;
  std::vector<TimeAction> atTime_;
  std::vector<WindowId> appeared_;
};

}  // namespace orvanta::testing
