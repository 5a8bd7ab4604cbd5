#pragma once

// The windows of an X11 screen as the keystroke driver sees them: top-level
// windows found by their titles through a window manager's frames, who holds
// the focus, which program a window belongs to, asking the window manager to
// activate one, round trips to a program by _NET_WM_PING, and the windows
// that were made or shown meanwhile.

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvanta::x11 {

// Windows come and go while we look at them; a request about one that has
// just gone fails with BadWindow. Xlib's default handler would end the
// program for that, so while the driver works errors are ignored and the
// calls' results checked. The handler is process-wide: the one before is put
// back when the outermost trap ends, after its errors have arrived.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* dpy);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  Display* dpy_;
  bool outermost_;
};

class Windows {
 public:
  // Watches the root window for windows made and shown, and for ping replies.
  explicit Windows(Display* dpy);

  Window root() const { return root_; }

  // Titled windows that are shown or minimised, at any depth below the root
  // (a window manager frames them), with their titles: the UTF-8
  // _NET_WM_NAME first, the older WM_NAME where that is missing.
  std::vector<std::pair<Window, std::string>> titled() const;
  std::optional<std::string> title(Window w) const;

  long pid(Window w) const;
  bool exists(Window w) const;
  bool viewable(Window w) const;
  bool iconic(Window w) const;
  // The program's own window at or above `w` (the one that carries its process id).
  Window clientOf(Window w) const;
  bool transientFor(Window w, Window owner) const;
  // `w` is `main`, a window of the same process, or one that `main` owns.
  bool sameProgram(Window w, Window main) const;

  // The window with the input focus as the server reports it (None, PointerRoot or a window).
  Window focused() const;

  // Asks the window manager to show and focus `w`, as a pager or task bar
  // does; without one, maps, raises and focuses it directly.
  void activate(Window w);
  void takeFocus(Window w);

  // One ping round trip: the program answers after it has read what came
  // before. False when it did not answer in time; a window that does not
  // take pings is given a moment instead.
  bool roundTrip(Window w);

  // Clients of `main`'s program made or shown since the last call or forget().
  std::vector<Window> appeared(Window main);
  void forget();
  // Reads what the server reported, waiting up to `limit` for something.
  void waitForEvents(std::chrono::milliseconds limit);

  // Key events the server sent this connection (from keyboards it holds),
  // in order: how many presses so far, and all of them taken.
  struct Key {
    unsigned code;
    bool press;
  };
  std::size_t keyPresses();
  std::vector<Key> takeKeys();
  // The input extension's number in events, 0 where the server has none.
  int inputExtension() const { return xiOpcode_; }

  // The topmost shown window that bypasses the window manager (an open
  // menu, a locker's cover) belongs to the program of `owner`.
  bool openPopupBelongsTo(Window owner) const;

 private:
  std::optional<long> firstItem(Window w, Atom property, Atom wanted) const;
  long managedState(Window w) const;
  Window parentOf(Window w) const;
  Window clientBelow(Window w, int depth = 0) const;
  void collect(Window parent, std::vector<std::pair<Window, std::string>>& out, int depth) const;
  bool supportsActiveWindow() const;
  bool supportsPing(Window w) const;
  void sendToRoot(Atom message, long l0, long l1, long l2, Window about);
  void note(XEvent& event);
  void drain();
  bool ping(Window w);

  Display* dpy_;
  Window root_;
  long pingStamp_ = 1;
  // Top-level windows made or shown since forget(): frames or clients.
  std::vector<Window> noted_;
  std::vector<Key> keys_;
  int xiOpcode_ = 0;
  Atom netWmName_, utf8String_, netWmPid_, wmProtocols_, netWmPing_, netActiveWindow_, netSupported_, wmState_,
      netWmDesktop_, netCurrentDesktop_;
};

}  // namespace orvanta::x11
