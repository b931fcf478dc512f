#include "guard/lock_screen.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace guard {
namespace {

// A window that went away between an event and our answer to it is normal
// here (the child's windows come and go); every call that cares checks its
// result instead.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

constexpr long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

}  // namespace

bool LockScreen::Open() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) return false;
  XSetErrorHandler(IgnoreError);
  const int screen = DefaultScreen(display_);
  root_ = RootWindow(display_, screen);
  width_ = DisplayWidth(display_, screen);
  height_ = DisplayHeight(display_, screen);
  // Substructure: windows of other clients mapped, raised or moved above the
  // cover, and the cover itself unmapped, moved, reparented or destroyed.
  // Structure: the root window's own size, which changes with the screen's.
  XSelectInput(display_, root_, SubstructureNotifyMask | StructureNotifyMask);
  // RandR: the screen grown or shrunk (outputs added, modes changed).
  int randrError = 0;
  if (XRRQueryExtension(display_, &randrEvent_, &randrError))
    XRRSelectInput(display_, root_, RRScreenChangeNotifyMask);
  else
    randrEvent_ = -1;

  const Pixmap empty = XCreatePixmap(display_, root_, 1, 1, 1);
  XColor black{};
  blank_ = XCreatePixmapCursor(display_, empty, empty, &black, &black, 0, 0);
  XFreePixmap(display_, empty);
  MakeCover();
  // The first key translation reads the keyboard map, which allocates:
  // done here once, so that no key later depends on memory being free.
  XKeyEvent warm{};
  warm.type = KeyPress;
  warm.display = display_;
  warm.keycode = 38;
  char text[kMaxKeyText];
  KeySym symbol = 0;
  XLookupString(&warm, text, sizeof text, &symbol, nullptr);
  XSync(display_, False);
  return true;
}

// Black by its background pixel, so that it is black before anything
// paints and whether or not anything ever does.
void LockScreen::MakeCover() {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
  attributes.override_redirect = True;
  attributes.cursor = blank_;
  attributes.event_mask = VisibilityChangeMask;
  cover_ = XCreateWindow(display_, root_, 0, 0, unsigned(width_), unsigned(height_), 0,
                         CopyFromParent, InputOutput, CopyFromParent,
                         CWBackPixel | CWOverrideRedirect | CWCursor | CWEventMask, &attributes);
  XStoreName(display_, cover_, "MURAL lock");
  XMapRaised(display_, cover_);
  restack_ = true;
}

// The cover follows the root window's size, which is the screen's.
void LockScreen::FitCover(int width, int height) {
  width_ = width;
  height_ = height;
  XMoveResizeWindow(display_, cover_, 0, 0, unsigned(width_), unsigned(height_));
  restack_ = true;
}

bool LockScreen::TakeGrabs() {
  // On the root window, which can never become unviewable: a grab on the
  // cover would end the moment another client unmapped it.
  if (!keyboard_) {
    keyboard_ = XGrabKeyboard(display_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                GrabSuccess;
    // Taken late, with a window of the child up: the grab told that window
    // it lost the focus, and its toolkit would give keys to no control. The
    // focus goes away and back, which tells it that it has it again.
    if (keyboard_ && focused_ != 0) {
      XSetInputFocus(display_, cover_, RevertToPointerRoot, CurrentTime);
      XSetInputFocus(display_, focused_, RevertToPointerRoot, CurrentTime);
    }
  }
  // No cursor of the grab's own: over the cover its blank one shows, over the
  // child's windows theirs.
  if (!pointer_)
    pointer_ = XGrabPointer(display_, root_, False, kPointerEvents, GrabModeAsync, GrabModeAsync,
                            None, None, CurrentTime) == GrabSuccess;
  XFlush(display_);
  return HoldsGrabs();
}

void LockScreen::SetChildWindows(const std::uint32_t* windows, unsigned count) {
  childCount_ = count < unsigned(kMaxWindows) ? count : unsigned(kMaxWindows);
  for (unsigned i = 0; i < childCount_; ++i) children_[i] = windows[i];
  const Window top = childCount_ ? children_[childCount_ - 1] : 0;
  if (top != 0 && top != focused_) {
    // The focus only says which of the child's windows its toolkit gives the
    // keys to; the keys themselves come here, through the grab.
    XSetInputFocus(display_, top, RevertToPointerRoot, CurrentTime);
  }
  focused_ = top;
  restack_ = true;
  KeepCoverOnTop();
  XFlush(display_);
}

bool LockScreen::IsChildWindow(Window window) const {
  for (unsigned i = 0; i < childCount_; ++i)
    if (children_[i] == window) return true;
  return false;
}

void LockScreen::HandleEvents() {
  // Answers read from the server bring the events that came before them
  // into Xlib's queue, where poll on the connection does not see them: go
  // on until the queue is empty.
  do {
    HandleQueuedEvents();
    KeepCoverOnTop();
    XFlush(display_);
  } while (XQLength(display_) > 0);
}

void LockScreen::HandleQueuedEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (randrEvent_ >= 0 && event.type == randrEvent_ + RRScreenChangeNotify) {
      XRRUpdateConfiguration(&event);
      const auto& change = reinterpret_cast<const XRRScreenChangeNotifyEvent&>(event);
      const bool turned = change.rotation & (RR_Rotate_90 | RR_Rotate_270);
      FitCover(turned ? change.height : change.width, turned ? change.width : change.height);
      continue;
    }
    switch (event.type) {
      case KeyPress:
      case KeyRelease:
      case ButtonPress:
      case ButtonRelease:
      case MotionNotify:
        Forward(event);
        break;
      case ConfigureNotify:
        if (event.xconfigure.window == root_) {
          FitCover(event.xconfigure.width, event.xconfigure.height);
        } else if (event.xconfigure.window == cover_ &&
                   (event.xconfigure.x != 0 || event.xconfigure.y != 0 ||
                    event.xconfigure.width != width_ || event.xconfigure.height != height_)) {
          XMoveResizeWindow(display_, cover_, 0, 0, unsigned(width_), unsigned(height_));
        }
        restack_ = true;
        break;
      case UnmapNotify:
        if (event.xunmap.window == cover_) XMapRaised(display_, cover_);
        restack_ = true;
        break;
      case ReparentNotify:
        if (event.xreparent.window == cover_ && event.xreparent.parent != root_)
          XReparentWindow(display_, cover_, root_, 0, 0);
        restack_ = true;
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == cover_) MakeCover();
        break;
      case MapNotify:
      case CirculateNotify:
      case VisibilityNotify:
        restack_ = true;
        break;
      default:
        break;
    }
  }
}

// Above the cover only the child's windows, and all of them: whatever else
// got there is put back beneath it, and a window of the child that got
// beneath it (mapped before the child named it, say) is raised. When the
// stacking cannot be read, this is done anyway.
void LockScreen::KeepCoverOnTop() {
  if (!restack_) return;
  restack_ = false;
  Window rootReturn = 0, parentReturn = 0;
  Window* stack = nullptr;
  unsigned count = 0;
  bool wrong = true;
  if (XQueryTree(display_, root_, &rootReturn, &parentReturn, &stack, &count) != 0) {
    unsigned i = 0;
    bool childBeneath = false;
    while (i < count && stack[i] != cover_) childBeneath |= IsChildWindow(stack[i++]);
    if (i < count) {
      wrong = childBeneath;
      for (++i; i < count; ++i)
        if (!IsChildWindow(stack[i])) wrong = true;
    }
    if (stack) XFree(stack);
  }
  if (!wrong) return;
  XRaiseWindow(display_, cover_);
  for (unsigned i = 0; i < childCount_; ++i) XRaiseWindow(display_, children_[i]);
}

// The grabs bring every key and pointer event here, in root coordinates.
// Keys are kept for the guard to hand on as messages, never as X events; the
// pointer goes to the child's window that takes input, as if sent to it
// directly.
void LockScreen::Forward(XEvent& event) {
  if (event.type == KeyPress || event.type == KeyRelease) {
    KeepKey(event.xkey);
    return;
  }
  if (focused_ == 0) return;
  // Button and motion events share their first fields with key events.
  XKeyEvent& e = event.xkey;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, root_, focused_, e.x_root, e.y_root, &x, &y, &child);
  e.window = focused_;
  e.subwindow = None;
  e.x = x;
  e.y = y;
  e.same_screen = True;
  XSendEvent(display_, focused_, False, NoEventMask, &event);
}

void LockScreen::KeepKey(XKeyEvent& event) {
  if (heldCount_ == kHeldKeys) return;
  Message& key = held_[(heldFirst_ + heldCount_++) % kHeldKeys];
  key = Message{};
  key.kind = kKey;
  key.count = event.type == KeyPress ? 1 : 0;
  KeySym symbol = 0;
  const int length = XLookupString(&event, key.text, sizeof key.text, &symbol, nullptr);
  key.textLength = length > 0 ? unsigned(length) : 0;
  key.keysym = std::uint32_t(symbol);
  key.state = event.state;
  if (event.type == KeyPress && focused_ != 0) {
    // Another client may have moved the input focus away; the child's
    // toolkit gives keys to the focused control of its focused window only.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus != focused_) XSetInputFocus(display_, focused_, RevertToPointerRoot, CurrentTime);
  }
}

bool LockScreen::TakeKey(Message& key) {
  if (heldCount_ == 0) return false;
  key = held_[heldFirst_];
  heldFirst_ = (heldFirst_ + 1) % kHeldKeys;
  --heldCount_;
  return true;
}

void LockScreen::Release() {
  XUngrabKeyboard(display_, CurrentTime);
  XUngrabPointer(display_, CurrentTime);
  keyboard_ = pointer_ = false;
  XDestroyWindow(display_, cover_);
  XSync(display_, False);
}

}  // namespace guard
