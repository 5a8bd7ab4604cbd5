/*
 * Finds, identifies, activates and pings other programs' windows over a display connection that
 * the caller passes in. Ownership is worked out from process ids and transient hints, walking up
 * from a focused child window or down from a window manager's frame. Events read here go through
 * note(), which sorts them into a list of keys and a list of new top-level windows, so a wait for
 * a ping reply loses neither. To learn what some input opened, call forget() before it and
 * appeared() after it. The Windows methods set no error trap themselves, so the caller holds an
 * ErrorTrap around calls about windows that may vanish.
 */
#include "platform/x11/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

#include <poll.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace orvanta::x11 {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto kPingWait = std::chrono::milliseconds(2000);
constexpr long kIconicState = 3;

// Xlib's default handler ends the process on an error such as BadWindow. With this one the failed
// call just returns its failure value, which the callers check.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// Traps nest (a driver call inside another); only the outermost one syncs
// and puts the previous handler back.
thread_local int trapDepth = 0;
thread_local XErrorHandler handlerBefore = nullptr;

}  // namespace

// The old depth decides: the first trap sees 0 and is outermost, one nested in it sees 1 and
// leaves the handler alone.
ErrorTrap::ErrorTrap(Display* dpy) : dpy_(dpy), outermost_(trapDepth++ == 0) {
  if (outermost_) handlerBefore = XSetErrorHandler(ignoreXErrors);
}

// Errors arrive some time after the request that caused them. The sync brings in those still under
// way, which would otherwise reach the restored handler. A null display skips the sync.
ErrorTrap::~ErrorTrap() {
  --trapDepth;
  if (!outermost_) return;
  if (dpy_) XSync(dpy_, False);
  XSetErrorHandler(handlerBefore);
}

Windows::Windows(Display* dpy) : dpy_(dpy), root_(DefaultRootWindow(dpy)) {
  netWmName_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
  utf8String_ = XInternAtom(dpy_, "UTF8_STRING", False);
  netWmPid_ = XInternAtom(dpy_, "_NET_WM_PID", False);
  wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  netWmPing_ = XInternAtom(dpy_, "_NET_WM_PING", False);
  netActiveWindow_ = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
  netSupported_ = XInternAtom(dpy_, "_NET_SUPPORTED", False);
  wmState_ = XInternAtom(dpy_, "WM_STATE", False);
  netWmDesktop_ = XInternAtom(dpy_, "_NET_WM_DESKTOP", False);
  netCurrentDesktop_ = XInternAtom(dpy_, "_NET_CURRENT_DESKTOP", False);
  // Ping replies come back to the root window; windows made and shown are reported there.
  XSelectInput(dpy_, root_, StructureNotifyMask | SubstructureNotifyMask);
  // Keyboards held for the person report through the input extension's second version.
  int opcode = 0, event = 0, error = 0;
  // The version is passed in as the one wanted and overwritten with the one the server offers.
  int major = 2, minor = 0;
  if (XQueryExtension(dpy_, "XInputExtension", &opcode, &event, &error) &&
      XIQueryVersion(dpy_, &major, &minor) == Success) {
    // Set only when both queries succeed; note() takes an opcode of 0 to mean that there are no
    // extension events to look for.
    xiOpcode_ = opcode;
  }
}

// The length of 4096 counts 32-bit units, so up to 16384 bytes of a title are read. A property of
// another type is freed and WM_NAME tried instead; its bytes are returned as they are, without
// conversion to UTF-8.
std::optional<std::string> Windows::title(Window w) const {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, w, netWmName_, 0, 4096, False, utf8String_, &type, &format, &items, &after, &data) ==
          Success &&
      data) {
    std::string name(reinterpret_cast<char*>(data), items);
    XFree(data);
    if (type == utf8String_) return name;
  }
  XTextProperty property{};
  if (XGetWMName(dpy_, w, &property) && property.value) {
    std::string name(reinterpret_cast<char*>(property.value), property.nitems);
    XFree(property.value);
    return name;
  }
  return std::nullopt;
}

std::optional<long> Windows::firstItem(Window w, Atom property, Atom wanted) const {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> value;
  if (XGetWindowProperty(dpy_, w, property, 0, 1, False, wanted, &type, &format, &items, &after, &data) == Success &&
      data) {
    // Xlib hands over format 32 items as longs, even where a long has 64 bits, hence the read
    // through unsigned long. A missing property or a vanished window leaves the value empty.
    if (type == wanted && format == 32 && items == 1)
      value = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return value;
}

// 0 stands for "no process id". Comparisons must rule it out first, or two windows without the
// property would pass for the same program.
long Windows::pid(Window w) const { return firstItem(w, netWmPid_, XA_CARDINAL).value_or(0); }

bool Windows::exists(Window w) const {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(dpy_, w, &attributes) != 0;
}

// IsViewable also requires every ancestor to be mapped, so a client inside an unmapped frame does
// not count; collect() therefore asks iconic() as well.
bool Windows::viewable(Window w) const {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(dpy_, w, &attributes) && attributes.map_state == IsViewable;
}

// ICCCM's WM_STATE: 1 normal, 3 iconic (minimised, or on another desktop); -1 when unmanaged.
long Windows::managedState(Window w) const { return firstItem(w, wmState_, wmState_).value_or(-1); }

bool Windows::iconic(Window w) const { return managedState(w) == kIconicState; }

// Children are searched even when their parent is not shown, since a minimised client sits in an
// unmapped frame. Starting at depth 0 with the root, the walk reaches windows five levels below
// it. A window that vanishes midway fails its queries and is passed over.
void Windows::collect(Window parent, std::vector<std::pair<Window, std::string>>& out, int depth) const {
  Window rootReturn = 0, parentReturn = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy_, parent, &rootReturn, &parentReturn, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    const Window child = children[i];
    if (viewable(child) || iconic(child)) {
      if (auto name = title(child)) out.emplace_back(child, std::move(*name));
    }
    if (depth < 4) collect(child, out, depth + 1);
  }
  if (children) XFree(children);
}

std::vector<std::pair<Window, std::string>> Windows::titled() const {
  std::vector<std::pair<Window, std::string>> all;
  collect(root_, all, 0);
  return all;
}

// 0 for a vanished window, which ends the climb in clientOf().
Window Windows::parentOf(Window w) const {
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy_, w, &rootReturn, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent;
}

// The focus may be on a child window that has no process id of its own, so the search climbs. If
// nothing below the root has one, `w` itself comes back, not 0.
Window Windows::clientOf(Window w) const {
  for (Window at = w; at && at != root_; at = parentOf(at)) {
    if (pid(at) != 0) return at;
  }
  return w;
}

// Checks `w` and up to four levels beneath it, depth first. Unlike clientOf() it returns 0 when no
// process id is found.
Window Windows::clientBelow(Window w, int depth) const {
  if (pid(w) != 0) return w;
  if (depth > 3) return 0;
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy_, w, &rootReturn, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = clientBelow(children[i], depth + 1);
  if (children) XFree(children);
  return found;
}

// Follows a chain of dialogs: for one opened by a second dialog of `owner`, the first hop gives
// the second dialog and the next gives `owner`. The limit of four hops also ends hints that point
// at each other in a circle.
bool Windows::transientFor(Window w, Window owner) const {
  for (int hop = 0; hop < 4 && w; ++hop) {
    Window parent = 0;
    if (!XGetTransientForHint(dpy_, w, &parent) || !parent) return false;
    if (parent == owner) return true;
    w = parent;
  }
  return false;
}

bool Windows::sameProgram(Window w, Window main) const {
  if (w == main) return true;
  const long mainPid = pid(main);
  if (mainPid != 0 && pid(w) == mainPid) return true;
  return transientFor(w, main);
}

// The result may be None or PointerRoot, which are not real windows.
Window Windows::focused() const {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  return focus;
}

bool Windows::supportsActiveWindow() const {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy_, root_, netSupported_, 0, 4096, False, XA_ATOM, &type, &format, &items, &after, &data) ==
          Success &&
      data) {
    const auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < items; ++i) found = found || atoms[i] == netActiveWindow_;
    XFree(data);
  }
  return found;
}

// The window manager listens on the root for this event mask. The message goes there, while
// `about` only names the window it concerns.
void Windows::sendToRoot(Atom message, long l0, long l1, long l2, Window about) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = about;
  event.xclient.message_type = message;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Only sends the request and does not wait; whether the focus really moved has to be checked
// afterwards with focused().
void Windows::activate(Window w) {
  if (!supportsActiveWindow()) {
    // No window manager to ask: map, raise and focus it ourselves.
    XMapRaised(dpy_, w);
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    XFlush(dpy_);
    return;
  }
  // To its desktop first, then activated (which also brings a minimised window back).
  const long desktop = firstItem(w, netWmDesktop_, XA_CARDINAL).value_or(-1);
  const long current = firstItem(root_, netCurrentDesktop_, XA_CARDINAL).value_or(-1);
  constexpr long kAllDesktops = 0xFFFFFFFF;
  // A window on desktop 2 while desktop 0 is current switches to 2 first. If either number is
  // unknown (-1), the switch is left out.
  if (desktop >= 0 && current >= 0 && desktop != current && desktop != kAllDesktops) {
    sendToRoot(netCurrentDesktop_, desktop, CurrentTime, 0, root_);
  }
  constexpr long kSourcePager = 2;
  sendToRoot(netActiveWindow_, kSourcePager, CurrentTime, 0, w);
  XFlush(dpy_);
}

void Windows::takeFocus(Window w) {
  // Setting the focus to a window that is not viewable is an X error, so such a window is left
  // alone.
  if (!viewable(w)) return;
  XRaiseWindow(dpy_, w);
  XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
  XFlush(dpy_);
}

bool Windows::supportsPing(Window w) const {
  Atom* protocols = nullptr;
  int count = 0;
  bool found = false;
  if (XGetWMProtocols(dpy_, w, &protocols, &count)) {
    for (int i = 0; i < count; ++i) found = found || protocols[i] == netWmPing_;
    XFree(protocols);
  }
  return found;
}

// Top-level windows that are made or shown (not menus or tooltips). A
// program makes its dialog's window while it handles the key, before it
// answers the ping; showing and focusing it follow a little later.
void Windows::note(XEvent& event) {
  // The data of an extension event must be fetched before use and freed afterwards; fetching fills
  // in the event itself, which is why it is taken by non-const reference.
  if (event.type == GenericEvent && xiOpcode_ && event.xcookie.extension == xiOpcode_ &&
      XGetEventData(dpy_, &event.xcookie)) {
    const int type = event.xcookie.evtype;
    if (type == XI_KeyPress || type == XI_KeyRelease) {
      const auto* key = static_cast<const XIDeviceEvent*>(event.xcookie.data);
      keys_.push_back({static_cast<unsigned>(key->detail), type == XI_KeyPress});
    }
    XFreeEventData(dpy_, &event.xcookie);
  }
  if (event.type == CreateNotify && event.xcreatewindow.parent == root_ && !event.xcreatewindow.override_redirect) {
    // A window that is made and then shown is noted twice, and its frame may be noted too;
    // appeared() reduces these to one client.
    noted_.push_back(event.xcreatewindow.window);
  }
  if (event.type == MapNotify && event.xmap.event == root_ && !event.xmap.override_redirect) {
    noted_.push_back(event.xmap.window);
  }
}

void Windows::drain() {
  while (XPending(dpy_)) {
    XEvent event{};
    XNextEvent(dpy_, &event);
    note(event);
  }
}

// Counts without consuming: the keys stay queued until takeKeys() empties the list.
std::size_t Windows::keyPresses() {
  drain();
  return static_cast<std::size_t>(std::count_if(keys_.begin(), keys_.end(), [](const Key& key) { return key.press; }));
}

std::vector<Windows::Key> Windows::takeKeys() {
  drain();
  return std::exchange(keys_, {});
}

// Drains first, so that windows whose events are already waiting are dropped too and do not turn
// up in the next appeared(). Keys are kept.
void Windows::forget() {
  drain();
  noted_.clear();
}

std::vector<Window> Windows::appeared(Window main) {
  drain();
  std::vector<Window> clients;
  for (const Window w : noted_) {
    // A window manager's frame holds the client; a client made on the root
    // may not be framed yet.
    const Window client = clientBelow(w);
    if (client && sameProgram(client, main) && std::find(clients.begin(), clients.end(), client) == clients.end()) {
      clients.push_back(client);
    }
  }
  // Each call reports only what was noted since the last one, including windows set aside as
  // another program's.
  noted_.clear();
  return clients;
}

void Windows::waitForEvents(std::chrono::milliseconds limit) {
  XFlush(dpy_);
  // Events Xlib has already read into its queue no longer make the socket readable; polling then
  // could sleep for the whole limit with work waiting.
  if (!XPending(dpy_)) {
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(limit.count()));
  }
  drain();
}

bool Windows::ping(Window w) {
  // A fresh stamp tells replies apart: if ping 5 timed out and its answer comes during ping 6, it
  // does not match and the wait goes on.
  const long stamp = ++pingStamp_;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = wmProtocols_;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(netWmPing_);
  event.xclient.data.l[1] = stamp;
  event.xclient.data.l[2] = static_cast<long>(w);
  XSendEvent(dpy_, w, False, NoEventMask, &event);
  XFlush(dpy_);
  const auto until = SteadyClock::now() + kPingWait;
  while (SteadyClock::now() < until) {
    while (XPending(dpy_)) {
      XEvent reply{};
      XNextEvent(dpy_, &reply);
      note(reply);
      if (reply.type == ClientMessage && reply.xclient.message_type == wmProtocols_ &&
          static_cast<Atom>(reply.xclient.data.l[0]) == netWmPing_ && reply.xclient.data.l[1] == stamp) {
        return true;
      }
    }
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    ::poll(&fd, 1, 10);
  }
  return false;
}

// The sync makes the server handle everything sent so far before the ping goes out. False means
// that a program which supports pings did not answer in time; one without them yields true after
// the pause.
bool Windows::roundTrip(Window w) {
  XSync(dpy_, False);
  if (w && exists(w) && supportsPing(w)) return ping(w);
  // A program that does not answer pings: a moment instead.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  drain();
  return true;
}

bool Windows::openPopupBelongsTo(Window owner) const {
  Window rootReturn = 0, parentReturn = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy_, root_, &rootReturn, &parentReturn, &children, &count)) return false;
  Window popup = 0;
  // The server lists children from bottom to top, so counting down finds the topmost first: with 3
  // children the indices are 2, 1, 0, and with none the loop ends at once. Popups lower down are
  // not considered.
  for (unsigned int i = count; i-- > 0 && !popup;) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(dpy_, children[i], &attributes) && attributes.map_state == IsViewable &&
        attributes.override_redirect) {
      popup = children[i];
    }
  }
  if (children) XFree(children);
  if (!popup) return false;
  const long ownerPid = pid(owner);
  return (ownerPid != 0 && pid(popup) == ownerPid) || transientFor(popup, owner);
}

}  // namespace orvanta::x11
