#pragma once

// How long a window's program takes to answer: a _NET_WM_PING round trip,
// which a Qt program answers from its event loop. Xlib stays in the .cpp.

#include <memory>
#include <optional>
#include <string>

class WindowPing {
 public:
  WindowPing();
  ~WindowPing();
  WindowPing(const WindowPing&) = delete;
  WindowPing& operator=(const WindowPing&) = delete;

  bool isOpen() const;
  // Milliseconds until the top-level window whose title begins with `title`
  // answers, or nothing when there is no such window or no answer within
  // `limitMs`.
  std::optional<double> roundTrip(const std::string& title, int limitMs);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
