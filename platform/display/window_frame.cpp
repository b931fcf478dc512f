#include "platform/display/window_frame.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The Motif window manager hints, as the property holds them.
constexpr long kHintsFunctions = 1L << 0;
constexpr long kHintsDecorations = 1L << 1;
constexpr long kFunctionMove = 1L << 2;
constexpr long kFunctionClose = 1L << 5;
constexpr long kDecorBorder = 1L << 1;
constexpr long kDecorTitle = 1L << 3;
constexpr long kDecorMenu = 1L << 4;

// How long a window manager gets to answer a frame request.
constexpr auto kFrameAnswerTime = std::chrono::milliseconds(250);

::Display* XDisplay() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

Atom AtomNamed(::Display* dpy, const char* name) { return XInternAtom(dpy, name, False); }

// The 32-bit items of a property, at most `count` of them.
std::vector<long> Property32(::Display* dpy, Window window, Atom property, long count) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> result;
  if (XGetWindowProperty(dpy, window, property, 0, count, False, AnyPropertyType, &type, &format, &items,
                         &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* longs = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as long
    result.assign(longs, longs + items);
  }
  if (data != nullptr) XFree(data);
  return result;
}

// A window manager runs when the root names a check window that exists; it
// answers frame requests when it lists them among what it supports.
bool WindowManagerAnswersFrameRequests(::Display* dpy) {
  const Window root = DefaultRootWindow(dpy);
  const std::vector<long> check = Property32(dpy, root, AtomNamed(dpy, "_NET_SUPPORTING_WM_CHECK"), 1);
  XWindowAttributes attributes;
  if (check.size() != 1 || XGetWindowAttributes(dpy, static_cast<Window>(check[0]), &attributes) == 0) return false;
  const long request = static_cast<long>(AtomNamed(dpy, "_NET_REQUEST_FRAME_EXTENTS"));
  const std::vector<long> supported = Property32(dpy, root, AtomNamed(dpy, "_NET_SUPPORTED"), 4096);
  return std::find(supported.begin(), supported.end(), request) != supported.end();
}

}  // namespace

void SetFrameHints(unsigned long window, FrameHints hints) {
  ::Display* dpy = XDisplay();
  if (!dpy || window == 0) return;
  long functions = kFunctionMove;
  long decorations = 0;
  if (hints.decorated) decorations = kDecorBorder | kDecorTitle;
  if (hints.decorated && hints.systemMenu) {
    decorations |= kDecorMenu;
    functions |= kFunctionClose;
  }
  // flags, functions, decorations, input mode, status
  const long motif[5] = {kHintsFunctions | kHintsDecorations, functions, decorations, 0, 0};
  const Atom atom = AtomNamed(dpy, "_MOTIF_WM_HINTS");
  XChangeProperty(dpy, window, atom, atom, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
  XFlush(dpy);
}

void SetEmptyTitle(unsigned long window) {
  ::Display* dpy = XDisplay();
  if (!dpy || window == 0) return;
  const unsigned char nothing[1] = {0};
  XChangeProperty(dpy, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, nothing, 0);
  XChangeProperty(dpy, window, AtomNamed(dpy, "_NET_WM_NAME"), AtomNamed(dpy, "UTF8_STRING"), 8, PropModeReplace,
                  nothing, 0);
  XFlush(dpy);
}

FrameExtents FrameExtentsOf(unsigned long window) {
  ::Display* dpy = XDisplay();
  XWindowAttributes attributes;
  if (!dpy || window == 0 || XGetWindowAttributes(dpy, window, &attributes) == 0) return {};
  // No manager frames an override-redirect window, nor answers for one.
  if (attributes.override_redirect || !WindowManagerAnswersFrameRequests(dpy)) return {};
  const Atom extents = AtomNamed(dpy, "_NET_FRAME_EXTENTS");
  auto read = [&]() -> std::optional<FrameExtents> {
    const std::vector<long> v = Property32(dpy, window, extents, 4);
    if (v.size() != 4) return std::nullopt;
    return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                        static_cast<int>(v[3])};
  };
  // A mapped window has its frame; for one not yet mapped the manager
  // estimates it on request, from the hints as they stand now.
  if (attributes.map_state == IsViewable) {
    if (const auto known = read()) return *known;
  }
  XDeleteProperty(dpy, window, extents);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = AtomNamed(dpy, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XSync(dpy, False);
  const auto deadline = std::chrono::steady_clock::now() + kFrameAnswerTime;
  for (;;) {
    if (const auto answer = read()) return *answer;
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

namespace {

// Sees the window manager's state changes on the program's windows
// (PropertyNotify of _NET_WM_STATE, which Qt selects on its windows) and
// asks for a roll-up to be undone.
class RollUpUndoer : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    ::Display* dpy = XDisplay();
    if (!dpy || change->state != XCB_PROPERTY_NEW_VALUE) return false;
    const Atom state = AtomNamed(dpy, "_NET_WM_STATE");
    if (change->atom != state) return false;
    const Atom shaded = AtomNamed(dpy, "_NET_WM_STATE_SHADED");
    const std::vector<long> states = Property32(dpy, change->window, state, 64);
    if (std::find(states.begin(), states.end(), static_cast<long>(shaded)) == states.end()) return false;
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = change->window;
    request.xclient.message_type = state;
    request.xclient.format = 32;
    request.xclient.data.l[0] = 0;  // _NET_WM_STATE_REMOVE
    request.xclient.data.l[1] = static_cast<long>(shaded);
    request.xclient.data.l[3] = 1;  // from a normal application
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(dpy);
    return false;
  }
};

}  // namespace

void KeepWindowsUnrolled() {
  if (!XDisplay()) return;
  static RollUpUndoer undoer;
  static QCoreApplication* installedIn = nullptr;
  if (installedIn == qApp) return;
  installedIn = qApp;
  qApp->installNativeEventFilter(&undoer);
}

bool OnScreen(unsigned long window) {
  ::Display* dpy = XDisplay();
  XWindowAttributes attributes;
  return dpy && XGetWindowAttributes(dpy, static_cast<Window>(window), &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

void TakeFocusBack(unsigned long window) {
  if (!OnScreen(window)) return;  // a window not on screen cannot have the focus
  ::Display* dpy = XDisplay();
  XSetInputFocus(dpy, static_cast<Window>(window), RevertToParent, CurrentTime);
  XFlush(dpy);
}

void UnmapAtOnce(unsigned long window) {
  ::Display* dpy = XDisplay();
  if (!dpy || window == 0) return;
  XUnmapWindow(dpy, static_cast<Window>(window));
  XFlush(dpy);
}

}  // namespace platform
