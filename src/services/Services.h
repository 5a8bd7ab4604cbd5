#pragma once

// What the add-on needs from the platform, one small interface each. The core
// gets them by reference; Qt implementations live in platform/qt, fakes in tests.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

inline constexpr const char* kApplicationTitle = "Orvanta Interface";

// Message boxes and the input box, titled "Orvanta Interface".
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A message with a single OK button; returns when the user has closed it.
  virtual void messageBox(const std::string& text) = 0;
  // The answer, or the empty text on Cancel.
  virtual std::string inputBox(const std::string& prompt, const std::string& defaultAnswer) = 0;
  // A question with Yes and No buttons; true for Yes.
  virtual bool askYesNo(const std::string& question) = 0;
};

// One pass of the event loop: pending timer ticks, host events and user
// actions run inside the caller.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual void yield() = 0;
  // Runs `task` at a later turn of the loop, after what is pending now.
  virtual void post(std::function<void()> task) = 0;
};

// Set once when the add-on begins to end (Exit, the main window closing, the
// host closing). Work suspended at a yield checks it when it resumes and
// stops before its next key: nothing is typed after the end.
class Ending {
 public:
  bool requested() const { return requested_; }
  void request() { requested_ = true; }

 private:
  bool requested_ = false;
};

class Timer {
 public:
  virtual ~Timer() = default;
  // An interval of 0 stops the timer, as does disabling it.
  virtual void setInterval(int milliseconds) = 0;
  virtual int interval() const = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  std::function<void()> onTick;
};

class TimerFactory {
 public:
  virtual ~TimerFactory() = default;
  virtual std::unique_ptr<Timer> createTimer() = 0;
};

// The per-user store of application settings.
class UserSettingsStore {
 public:
  virtual ~UserSettingsStore() = default;
  virtual std::string getSetting(const std::string& application, const std::string& section, const std::string& key,
                                 const std::string& defaultValue) = 0;
  virtual void saveSetting(const std::string& application, const std::string& section, const std::string& key,
                           const std::string& value) = 0;
};

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Shows the help file, or the guide that stands in for it. Nothing when it
  // is shown, else what went wrong, naming the file that was tried.
  virtual std::optional<std::string> showHelp(const std::string& helpFile) = 0;
};

// The main window and the notification-area icon as the core drives them.
class WindowShell {
 public:
  virtual ~WindowShell() = default;
  virtual void showMainWindow() = 0;
  virtual void hideMainWindow() = 0;
  virtual void minimiseMainWindow() = 0;
  // Normal state, in front, shown.
  virtual void restoreMainWindow() = 0;
  virtual void bringMainWindowToFront() = 0;
  virtual void addNotificationIcon() = 0;
  // A dialog, message box or menu of the add-on is open: the user is at work in it.
  virtual bool dialogOpen() { return false; }
  // Ends the add-on at once; nothing else runs after it.
  virtual void endProgram() = 0;
};

struct KeyAction;

// The mapping program's window: found by title, brought to the front, typed into.
// A person at the desktop asked for the keys just now (Display): a desktop
// that lets no program raise another's window may leave that step to them.
struct UserRequest {
  // Tells the user what to do, on the status line.
  std::function<void(const std::string&)> ask;
  // Lets the event loop run while the user acts; false when the wait must
  // end (Escape, Exit).
  std::function<bool()> keepGoing;
};

class MapWindowDriver {
 public:
  virtual ~MapWindowDriver() = default;
  // Activates the top-level window whose title equals `title`, else one whose
  // title begins with it. False when there is none or it cannot take the
  // focus. `user` is null for keys nobody asked for just now.
  virtual bool activateWindow(const std::string& title, const UserRequest* user = nullptr) = 0;
  // Types the keys into the focused window and waits until they have been
  // processed. An error text instead when they cannot be sent, for example
  // because the focus has moved to a window of another program. A long line
  // calls `keepGoing` now and then between keys (it may let the event loop
  // run) and stops when it says no.
  virtual std::optional<std::string> sendKeys(const std::vector<KeyAction>& keys,
                                              const std::function<bool()>& keepGoing = {}) = 0;
  // The keyboard focus back to the window of another program that had it
  // before the last activation; the map window may stay in front.
  virtual void returnFocus() {}
  // The user pressed a key or clicked, anywhere on the desktop, in the last
  // moments; the keys typed here do not count.
  virtual bool userInputRecently() { return false; }
  // The last activation or line for keys nobody asked for was given up
  // because the person was at work: those keys are to go again once they
  // pause. Nothing failed.
  virtual bool disturbed() const { return false; }
  // Why the last activation failed where the window may well be there (the
  // user did not allow the keys, or did not bring it to the front): a
  // sentence, said each time. Empty otherwise.
  virtual std::string failure() const { return {}; }
  // How the keys of the last activation go ("X11 (XTest)"); empty where
  // there is one way only.
  virtual std::string routeText() const { return {}; }
  // Why no route here can reach a window titled `title`, and what would;
  // nothing when one could, were the window there.
  virtual std::optional<std::string> unreachable(const std::string& title) {
    (void)title;
    return std::nullopt;
  }
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time now.
  virtual std::tm now() = 0;
  // Seconds since 1970-01-01 UTC, now.
  virtual std::int64_t utcSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  // A clock that only goes forward, for how long something has taken.
  virtual std::chrono::steady_clock::time_point steadyNow() { return std::chrono::steady_clock::now(); }
};

// Where a station is, as a GPS receiver reports it.
struct Fix {
  double latitude = 0;   // decimal degrees, north positive
  double longitude = 0;  // decimal degrees, east positive
  std::optional<double> speedKnots;
  std::optional<double> courseDegrees;
  std::optional<double> altitudeMetres;
  std::int64_t utcSeconds = 0;  // when the station was at the position

  bool operator==(const Fix&) const = default;
};

// Serves one station's position as a GPS would, for programs that follow a
// GPS (through gpsd) to follow the station.
class PositionFeed {
 public:
  virtual ~PositionFeed() = default;
  virtual void publish(const Fix& fix) = 0;
};

// The platform's notice of changed files: where a file is watched, nothing
// needs to look at it to know it is as it was.
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  // Watches a file and its folder (a file replaced by renaming); false where
  // the file system gives no notice.
  virtual bool watch(const std::string& path) = 0;
  // Moves whenever a watched file or folder changed, or a watch ended.
  virtual std::uint64_t changes() const = 0;
};

// The user's regional formats.
class RegionalFormats {
 public:
  virtual ~RegionalFormats() = default;
  virtual char decimalSeparator() = 0;
  virtual std::string timeText(const std::tm& when) = 0;             // e.g. 14:03:07
  virtual std::string shortDateText(const std::tm& when) = 0;        // e.g. 12/12/2026
  virtual std::string generalDateTimeText(const std::tm& when) = 0;  // date and time
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // False when the clipboard cannot be used just now.
  virtual bool setText(const std::string& text) = 0;
  virtual bool clear() = 0;
};

}  // namespace orvanta
