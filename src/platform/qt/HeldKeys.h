#pragma once

// Keys that reach this program while held are not handled, only counted:
// the portal route types into whatever has the focus, and a key of its own
// that lands here says the focus is on Orvanta, sooner and more surely than
// the window system's word on which window is active.

#include <QEvent>
#include <QObject>

#include <chrono>
#include <utility>

namespace orvanta {

class HeldKeys : public QObject {
 public:
  void holdUntil(std::chrono::steady_clock::time_point until) { until_ = until; }
  int taken() { return std::exchange(taken_, 0); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) {
      return QObject::eventFilter(watched, event);
    }
    if (std::chrono::steady_clock::now() >= until_) return false;
    // Taken before any shortcut of the window can act on it.
    if (type == QEvent::ShortcutOverride) {
      event->accept();
    } else {
      ++taken_;
    }
    return true;
  }

 private:
  std::chrono::steady_clock::time_point until_{};
  int taken_ = 0;
};

}  // namespace orvanta
