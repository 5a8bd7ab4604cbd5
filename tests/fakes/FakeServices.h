#pragma once

// Fakes of the platform services: they record what the core asked for and
// answer from what the test put in.

#include "services/Services.h"
#include "mapmacro/KeyNotation.h"

#include <cstdio>
#include <optional>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace orvanta::testing {

class FakeDialogs : public Dialogs {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> prompts;
  std::deque<std::string> answers;  // empty answer = Cancel
  std::vector<std::string> questions;
  std::deque<bool> yesNo;  // Yes when none is queued
  std::function<void()> onMessage;

  void messageBox(const std::string& text) override {
    messages.push_back(text);
    if (onMessage) onMessage();
  }
  std::string inputBox(const std::string& prompt, const std::string&) override {
    prompts.push_back(prompt);
    if (answers.empty()) return {};
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool askYesNo(const std::string& question) override {
    questions.push_back(question);
    if (onMessage) onMessage();
    if (yesNo.empty()) return true;
    const bool yes = yesNo.front();
    yesNo.pop_front();
    return yes;
  }
};

// A yield runs what the test queued, as pending events would run, and then
// what the add-on posted; settle() runs what was posted, as the loop does
// when a handler returns.
class FakeEventLoop : public EventLoop {
 public:
  int yields = 0;
  std::deque<std::function<void()>> pending;
  std::deque<std::function<void()>> posted;

  void yield() override {
    ++yields;
    auto now = std::move(pending);
    pending.clear();
    for (auto& event : now) event();
    settle();
  }
  void post(std::function<void()> task) override { posted.push_back(std::move(task)); }
  void settle() {
    while (!posted.empty()) {
      auto task = std::move(posted.front());
      posted.pop_front();
      task();
    }
  }
};

class FakeTimer : public Timer {
 public:
  int interval_ = 0;
  bool enabled_ = false;
  void setInterval(int ms) override { interval_ = ms; }
  int interval() const override { return interval_; }
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool enabled() const override { return enabled_; }
  // A tick, as the timer would give it when running.
  void fire() {
    if (enabled_ && interval_ > 0 && onTick) onTick();
  }
};

class FakeTimerFactory : public TimerFactory {
 public:
  std::vector<FakeTimer*> timers;
  std::unique_ptr<Timer> createTimer() override {
    auto timer = std::make_unique<FakeTimer>();
    timers.push_back(timer.get());
    return timer;
  }
};

class FakeUserSettingsStore : public UserSettingsStore {
 public:
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values;
  std::string getSetting(const std::string& a, const std::string& s, const std::string& k,
                         const std::string& d) override {
    const auto it = values.find({a, s, k});
    return it == values.end() ? d : it->second;
  }
  void saveSetting(const std::string& a, const std::string& s, const std::string& k, const std::string& v) override {
    values[{a, s, k}] = v;
  }
};

class FakeHelpViewer : public HelpViewer {
 public:
  std::vector<std::string> opened;
  std::optional<std::string> problem;
  std::optional<std::string> showHelp(const std::string& file) override {
    opened.push_back(file);
    return problem;
  }
};

class FakeShell : public WindowShell {
 public:
  std::vector<std::string> calls;
  bool ended = false;
  void showMainWindow() override { calls.push_back("show"); }
  void hideMainWindow() override { calls.push_back("hide"); }
  void minimiseMainWindow() override { calls.push_back("minimise"); }
  void restoreMainWindow() override { calls.push_back("restore"); }
  void bringMainWindowToFront() override { calls.push_back("front"); }
  void addNotificationIcon() override { calls.push_back("icon"); }
  bool aDialogIsOpen = false;
  bool dialogOpen() override { return aDialogIsOpen; }
  void endProgram() override {
    calls.push_back("end");
    ended = true;
  }
};

// Records what would be typed; the test says which titles exist.
class FakeMapWindow : public MapWindowDriver {
 public:
  std::vector<std::string> titles;           // windows that exist
  std::vector<std::string> activated;        // titles activated, in order
  std::vector<std::vector<KeyAction>> sent;  // one entry per line sent
  std::optional<std::string> failWith;       // the next sendKeys fails with this
  std::function<void()> onSend;
  // The user is typing or clicking somewhere.
  bool userTyping = false;
  bool userInputRecently() override { return userTyping; }
  int focusReturned = 0;
  void returnFocus() override { ++focusReturned; }
  std::string route;                          // how keys go, where there are several ways
  std::optional<std::string> unreachableWhy;  // why no way reaches a missing window
  std::string failureWhy;                     // why the last activation failed where the window may be there
  std::string failure() const override { return failureWhy; }
  std::string routeText() const override { return route; }
  std::optional<std::string> unreachable(const std::string&) override { return unreachableWhy; }

  std::vector<bool> askedByUser;  // for each activation: a user asked for it just now
  // The person begins to type in the middle of the next line nobody asked
  // for: it stops, and userTyping is set.
  bool personArrives = false;
  bool disturbed_ = false;
  bool disturbed() const override { return disturbed_; }
  bool activateWindow(const std::string& title, const UserRequest* user = nullptr) override {
    askedByUser.push_back(user != nullptr);
    disturbed_ = false;
    for (const auto& t : titles) {
      if (t == title || t.rfind(title, 0) == 0) {
        activated.push_back(title);
        return true;
      }
    }
    return false;
  }
  // Asks keepGoing every this many keys, as a real driver does on a long line.
  std::size_t keysBetweenChecks = 64;
  std::function<void()> onKey;
  std::size_t keysTyped = 0;

  std::optional<std::string> sendKeys(const std::vector<KeyAction>& keys,
                                      const std::function<bool()>& keepGoing = {}) override {
    if (failWith) return failWith;
    if (personArrives && !askedByUser.back()) {
      personArrives = false;
      userTyping = disturbed_ = true;
      return std::string("the person is at work");
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keepGoing && i > 0 && i % keysBetweenChecks == 0 && !keepGoing()) {
        sent.emplace_back(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(i));
        return std::string("stopped");
      }
      ++keysTyped;
      if (onKey) onKey();
    }
    sent.push_back(keys);
    if (onSend) onSend();
    return std::nullopt;
  }
};

class FakeClock : public Clock {
 public:
  std::tm when{};
  FakeClock() {
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 12;
    when.tm_hour = 14;
    when.tm_min = 3;
    when.tm_sec = 7;
  }
  std::tm now() override { return when; }
  // Goes forward only when a test moves it.
  std::chrono::steady_clock::time_point steady{};
  std::chrono::steady_clock::time_point steadyNow() override { return steady; }
};

// English formats, or German ones with a decimal comma.
class FakeRegionalFormats : public RegionalFormats {
 public:
  bool german = false;
  char decimalSeparator() override { return german ? ',' : '.'; }
  std::string timeText(const std::tm& t) override {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
  }
  std::string shortDateText(const std::tm& t) override {
    char text[16];
    std::snprintf(text, sizeof text, german ? "%02d.%02d.%04d" : "%02d/%02d/%04d", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900);
    return text;
  }
  std::string generalDateTimeText(const std::tm& t) override { return shortDateText(t) + " " + timeText(t); }
};

// What the live position feed was given.
class FakePositionFeed : public PositionFeed {
 public:
  std::vector<Fix> fixes;
  void publish(const Fix& fix) override { fixes.push_back(fix); }
};

// A file watch whose changes the test tells; by default a file system that
// gives no notice, so that a test's edits are found by looking at the file.
class FakeFileWatch : public FileWatch {
 public:
  bool gives = false;
  std::vector<std::string> watched;
  std::uint64_t count = 0;
  bool watch(const std::string& path) override {
    if (gives) watched.push_back(path);
    return gives;
  }
  std::uint64_t changes() const override { return count; }
};

class FakeClipboard : public Clipboard {
 public:
  std::string text = "something from elsewhere";
  bool busy = false;
  bool setText(const std::string& t) override {
    if (busy) return false;
    text = t;
    return true;
  }
  bool clear() override {
    if (busy) return false;
    text.clear();
    return true;
  }
};

}  // namespace orvanta::testing
