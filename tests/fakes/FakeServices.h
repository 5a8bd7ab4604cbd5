#pragma once

// Fakes of the platform services: they record what the core asked for and
// answer from what the test put in.

#include "app/Services.h"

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
};

// A yield runs what the test queued, as pending events would run.
class FakeEventLoop : public EventLoop {
 public:
  int yields = 0;
  std::deque<std::function<void()>> pending;

  void yield() override {
    ++yields;
    auto now = std::move(pending);
    pending.clear();
    for (auto& event : now) event();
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
  bool result = true;
  bool showHelp(const std::string& file) override {
    opened.push_back(file);
    return result;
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
  void endProgram() override {
    calls.push_back("end");
    ended = true;
  }
};

}  // namespace orvanta::testing
