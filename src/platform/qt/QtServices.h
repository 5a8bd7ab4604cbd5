#pragma once

// Qt implementations of the platform services.

#include "services/Services.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QFileSystemWatcher;
class QTimer;
class QWidget;

namespace orvanta {

class QtDialogs : public Dialogs {
 public:
  // Boxes belong to the window of ours the person is in, else to `parent`
  // while it is shown.
  void setParent(QWidget* parent) { parent_ = parent; }
  void messageBox(const std::string& text) override;
  std::string inputBox(const std::string& prompt, const std::string& defaultAnswer) override;
  bool askYesNo(const std::string& question) override;

 private:
  QWidget* owner() const;

  QPointer<QWidget> parent_;
};

// QFileSystemWatcher: inotify on Linux, change notifications on Windows.
class QtFileWatch : public FileWatch {
 public:
  QtFileWatch();
  ~QtFileWatch() override;
  bool watch(const std::string& path) override;
  std::uint64_t changes() const override { return changes_; }

 private:
  std::unique_ptr<QFileSystemWatcher> watcher_;
  std::uint64_t changes_ = 0;
};

class QtEventLoop : public EventLoop {
 public:
  void yield() override;
  void post(std::function<void()> task) override;
};

class QtTimer : public Timer {
 public:
  QtTimer();
  ~QtTimer() override;
  void setInterval(int milliseconds) override;
  int interval() const override;
  void setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }

 private:
  void apply();
  QTimer* timer_;
  bool enabled_ = false;
};

class QtTimerFactory : public TimerFactory {
 public:
  std::unique_ptr<Timer> createTimer() override { return std::make_unique<QtTimer>(); }
};

// Opens the help file with a viewer for its kind where one is installed.
// Otherwise the HTML guide of the same name is shown in a window of the
// add-on's own, so help never depends on a browser or the desktop's helpers.
class QtHelpViewer : public HelpViewer {
 public:
  QtHelpViewer();
  ~QtHelpViewer() override;
  std::optional<std::string> showHelp(const std::string& helpFile) override;
  // The guide's window once it has been shown.
  QWidget* window() const { return window_.get(); }

 private:
  std::unique_ptr<QWidget> window_;
};

class QtClock : public Clock {
 public:
  std::tm now() override;
};

// The system locale's formats.
class QtRegionalFormats : public RegionalFormats {
 public:
  char decimalSeparator() override;
  std::string timeText(const std::tm& when) override;
  std::string shortDateText(const std::tm& when) override;
  std::string generalDateTimeText(const std::tm& when) override;
};

class QtClipboard : public Clipboard {
 public:
  bool setText(const std::string& text) override;
  bool clear() override;
};

}  // namespace orvanta
