/*
 * Measures how long a window takes to answer a ping by sending it a client message and timing the
 * matching answer on the steady clock. The constructor opens one display connection and asks for
 * events on the root window, since answers are sent there and not to the sender. Each round trip
 * then looks the window up afresh by title, sends a newly numbered ping, and drains events until
 * the match or the deadline. The connection and the ping number are shared state held in Impl.
 */
#include "WindowPing.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>
#include <vector>

namespace {

// Xlib's default handler ends the process on a protocol error, and a window can close between
// being listed and having its title read. The handler set here is process-wide, not per
// connection.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

struct WindowPing::Impl {
  Display* dpy = XOpenDisplay(nullptr);
  Atom wmProtocols = 0, ping = 0, netWmName = 0, utf8 = 0;
  long stamp = 0;

  Impl() {
    if (!dpy) return;
    XSetErrorHandler(ignoreErrors);
    wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ping = XInternAtom(dpy, "_NET_WM_PING", False);
    netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    XSelectInput(dpy, DefaultRootWindow(dpy), StructureNotifyMask | SubstructureNotifyMask);
  }
  ~Impl() {
    if (dpy) XCloseDisplay(dpy);
  }

  std::string title(Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length of 1024 counts 32-bit units, so at most 4096 bytes are read. A window without the
    // property also gives Success, but with null data, hence the second test.
    if (XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) == Success &&
        data) {
      name.assign(reinterpret_cast<char*>(data), items);
      XFree(data);
    }
    return name;
  }

  // Depth-first search, testing a window's title before its children. Window managers often wrap a
  // program's window in a frame, so looking only at the root's children would miss it; depths 0 to
  // 3 cover four levels below the root. Returns 0 when nothing matches.
  Window find(Window parent, const std::string& wanted, int depth) {
    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, parent, &rootReturn, &parentReturn, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // "Orvanta" finds "Orvanta Interface".
      if (title(children[i]).rfind(wanted, 0) == 0) found = children[i];
      if (!found && depth < 3) found = find(children[i], wanted, depth + 1);
    }
    if (children) XFree(children);
    return found;
  }
};

WindowPing::WindowPing() : impl_(std::make_unique<Impl>()) {}
// Defaulted here because unique_ptr needs the complete Impl to delete it.
WindowPing::~WindowPing() = default;

bool WindowPing::isOpen() const { return impl_->dpy != nullptr; }

std::optional<double> WindowPing::roundTrip(const std::string& title, int limitMs) {
  Impl& x = *impl_;
  if (!x.dpy) return std::nullopt;
  const Window w = x.find(DefaultRootWindow(x.dpy), title, 0);
  if (!w) return std::nullopt;
  // A new number per ping keeps a late answer apart: if ping 4 timed out, its answer arriving
  // during ping 5 carries 4 and is passed over.
  const long stamp = ++x.stamp;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = x.wmProtocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(x.ping);
  event.xclient.data.l[1] = stamp;
  // The answer comes back addressed to the root, so this field is what still tells which window it
  // is about.
  event.xclient.data.l[2] = static_cast<long>(w);
  const auto start = std::chrono::steady_clock::now();
  XSendEvent(x.dpy, w, False, NoEventMask, &event);
  XFlush(x.dpy);
  const auto until = start + std::chrono::milliseconds(limitMs);
  while (std::chrono::steady_clock::now() < until) {
    // Empty Xlib's own queue before polling: events it has already read no longer make the socket
    // readable.
    while (XPending(x.dpy)) {
      XEvent reply{};
      XNextEvent(x.dpy, &reply);
      if (reply.type == ClientMessage && reply.xclient.message_type == x.wmProtocols &&
          static_cast<Atom>(reply.xclient.data.l[0]) == x.ping && reply.xclient.data.l[1] == stamp &&
          static_cast<Window>(reply.xclient.data.l[2]) == w) {
        // Other programs' pings are answered to the root window too: only
        // the answer about this window, with this stamp, counts.
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      }
    }
    // Wakes early when data arrives; otherwise the 5 ms cap brings the deadline check round again.
    pollfd fd{ConnectionNumber(x.dpy), POLLIN, 0};
    ::poll(&fd, 1, 5);
  }
  return std::nullopt;
}
