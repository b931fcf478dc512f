#include "platform/forms/raw_input.h"

#include "platform/display/screen.h"
#include "platform/forms/control.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdlib>

namespace forms {

struct RawInput::Impl {
  Display* display = nullptr;
  int opcode = 0;

  Impl() {
    // Only on the X display the toolkit itself shows its windows on.
    const char* name = std::getenv("DISPLAY");
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !name || !*name) return;
    display = XOpenDisplay(name);
    if (!display) return;
    int event = 0, error = 0, major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
      XCloseDisplay(display);
      display = nullptr;
      return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XSync(display, False);
  }
  ~Impl() {
    if (display) XCloseDisplay(display);
  }
};

RawInput::RawInput() : impl_(std::make_unique<Impl>()) {}
RawInput::~RawInput() = default;

RawInput::Seen RawInput::Take() {
  Seen seen;
  Display* d = impl_->display;
  if (!d) return seen;
  bool moved = false;
  while (XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.xcookie.type != GenericEvent || event.xcookie.extension != impl_->opcode) continue;
    // Only the kind of event matters: its data need not be fetched.
    if (event.xcookie.evtype == XI_RawKeyPress) seen.key = true;
    if (event.xcookie.evtype == XI_RawMotion || event.xcookie.evtype == XI_RawButtonPress) moved = true;
  }
  if (moved) {
    ::Window root, child;
    int x = 0, y = 0, wx, wy;
    unsigned int buttons;
    if (XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &buttons)) {
      seen.pointerMovedTo = std::pair{x, y};
    }
  }
  return seen;
}

void RawInput::HandTo(Control& control) {
  const Seen seen = Take();
  if (seen.key) {
    QMetaObject::invokeMethod(
        control.widget(), [&control] { if (control.KeyDown) control.KeyDown(0, 0); }, Qt::QueuedConnection);
  } else if (seen.pointerMovedTo) {
    const double tpp = platform::TwipsPerPixel();
    const float x = float(seen.pointerMovedTo->first * tpp), y = float(seen.pointerMovedTo->second * tpp);
    QMetaObject::invokeMethod(
        control.widget(), [&control, x, y] { if (control.MouseMove) control.MouseMove(0, 0, x, y); },
        Qt::QueuedConnection);
  }
}

}  // namespace forms
