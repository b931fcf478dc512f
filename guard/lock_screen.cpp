#include "guard/lock_screen.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace guard {
namespace {

// A window that went away between an event and our answer to it is normal
// here (the child's windows come and go); every call that cares checks its
// result instead.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

constexpr long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// Substructure: windows of other clients mapped, raised or moved above the
// cover, and the cover itself unmapped, moved, reparented or destroyed.
// Structure: the root window's own size, which changes with the screen's.
// Focus and crossing: a grab that ends tells its window so, with the mode
// NotifyUngrab, also when the server breaks it.
constexpr long kRootEvents = SubstructureNotifyMask | StructureNotifyMask | FocusChangeMask |
                             EnterWindowMask | LeaveWindowMask;

// The display's name with the screen number `screen`: ":5" or ":5.0" with
// screen 1 is ":5.1". False when it does not fit.
bool NameWithScreen(const char* name, int screen, char* out, std::size_t size) {
  const char* colon = std::strrchr(name, ':');
  if (!colon) return false;
  const char* dot = std::strchr(colon, '.');
  const int length = int(dot ? dot - name : std::strlen(name));
  const int n = std::snprintf(out, size, "%.*s.%d", length, name, screen);
  return n > 0 && std::size_t(n) < size;
}

// Xlib calls this when the connection is gone, and would then end the
// process; returning from the exit handler keeps it, with the display marked
// as closed, and the guard connects again.
int IgnoreLostConnection(Display*) { return 0; }

}  // namespace

bool LockScreen::Open() {
  if (!Connect()) return false;
  // The home screen is the one the pointer is on; the default one if it
  // cannot be told.
  Window pointerRoot = 0, unusedChild = 0;
  int unused = 0;
  unsigned unusedMask = 0;
  XQueryPointer(display_, DefaultRootWindow(display_), &pointerRoot, &unusedChild, &unused, &unused,
                &unused, &unused, &unusedMask);
  XGetInputFocus(display_, &focusBefore_, &revertBefore_);
  int homeNumber = DefaultScreen(display_);
  for (int i = 0; i < screenCount_; ++i)
    if (screens_[i].root == pointerRoot) homeNumber = i;
  // The child's windows go on the home screen, where its pointer is held;
  // a display whose name cannot be given another screen number keeps the
  // default screen for both.
  char name[256];
  if (screenCount_ > 1) {
    if (NameWithScreen(DisplayString(display_), homeNumber, name, sizeof name))
      setenv("DISPLAY", name, 1);
    else
      homeNumber = DefaultScreen(display_);
  }
  home_ = &screens_[homeNumber];
  // Keys that come while no grab is held (the moment a broken one takes to
  // be taken back) go to the cover, not to the desktop's focused window.
  FocusHome();
  XSync(display_, False);
  return true;
}

bool LockScreen::Reopen() {
  const int homeNumber = int(home_ - screens_);
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
  lost_ = false;
  keyboard_ = pointer_ = false;
  if (!Connect()) return false;
  // The child's windows live on: they are the server's, not this connection's.
  home_ = &screens_[homeNumber < screenCount_ ? homeNumber : 0];
  FocusHome();
  XSync(display_, False);
  return true;
}

bool LockScreen::Connect() {
  display_ = XOpenDisplay(nullptr);
  if (!display_) return false;
  XSetErrorHandler(IgnoreError);
  XSetIOErrorHandler(IgnoreLostConnection);
  XSetIOErrorExitHandler(display_, [](Display*, void* self) { static_cast<LockScreen*>(self)->lost_ = true; },
                         this);
  int randrError = 0;
  if (!XRRQueryExtension(display_, &randrEvent_, &randrError)) randrEvent_ = -1;
  screenCount_ = ScreenCount(display_) < kMaxScreens ? ScreenCount(display_) : kMaxScreens;
  for (int i = 0; i < screenCount_; ++i) {
    Screen& screen = screens_[i];
    screen.root = RootWindow(display_, i);
    screen.width = DisplayWidth(display_, i);
    screen.height = DisplayHeight(display_, i);
    XSelectInput(display_, screen.root, kRootEvents);
    // RandR: the screen grown or shrunk (outputs added, modes changed).
    if (randrEvent_ >= 0) XRRSelectInput(display_, screen.root, RRScreenChangeNotifyMask);
    // A cursor of this screen's own, which shows nothing.
    const Pixmap empty = XCreatePixmap(display_, screen.root, 1, 1, 1);
    XColor black{};
    screen.blank = XCreatePixmapCursor(display_, empty, empty, &black, &black, 0, 0);
    XFreePixmap(display_, empty);
    MakeCover(screen);
  }
  // The first key translation reads the keyboard map, which allocates:
  // done here, once a connection, so that no key later depends on memory being free.
  XKeyEvent warm{};
  warm.type = KeyPress;
  warm.display = display_;
  warm.keycode = 38;
  char text[kMaxKeyText];
  KeySym symbol = 0;
  XLookupString(&warm, text, sizeof text, &symbol, nullptr);
  return true;
}

// Black by its background pixel, so that it is black before anything
// paints and whether or not anything ever does.
void LockScreen::MakeCover(Screen& screen) {
  const int number = int(&screen - screens_);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display_, number);
  attributes.override_redirect = True;
  attributes.cursor = screen.blank;
  attributes.event_mask = VisibilityChangeMask;
  screen.cover = XCreateWindow(display_, screen.root, 0, 0, unsigned(screen.width),
                               unsigned(screen.height), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWBackPixel | CWOverrideRedirect | CWCursor | CWEventMask,
                               &attributes);
  XStoreName(display_, screen.cover, "MURAL lock");
  XMapRaised(display_, screen.cover);
  restack_ = true;
}

// The cover follows the root window's size, which is the screen's.
void LockScreen::FitCover(Screen& screen, int width, int height) {
  screen.width = width;
  screen.height = height;
  XMoveResizeWindow(display_, screen.cover, 0, 0, unsigned(width), unsigned(height));
  restack_ = true;
}

LockScreen::Screen* LockScreen::ScreenWithRoot(Window root) {
  for (int i = 0; i < screenCount_; ++i)
    if (screens_[i].root == root) return &screens_[i];
  return nullptr;
}

LockScreen::Screen* LockScreen::ScreenWithCover(Window cover) {
  for (int i = 0; i < screenCount_; ++i)
    if (screens_[i].cover == cover) return &screens_[i];
  return nullptr;
}

bool LockScreen::TakeGrabs() {
  // On the root window, which can never become unviewable: a grab on the
  // cover would end the moment another client unmapped it. Asked again
  // while held, a grab of our own only changes into the same grab.
  const bool hadKeyboard = keyboard_;
  keyboard_ = XGrabKeyboard(display_, home_->root, False, GrabModeAsync, GrabModeAsync,
                            CurrentTime) == GrabSuccess;
  // Taken late, with a window of the child up: the grab told that window
  // it lost the focus, and its toolkit would give keys to no control. The
  // focus goes away and back, which tells it that it has it again.
  if (keyboard_ && !hadKeyboard && focused_ != 0) {
    XSetInputFocus(display_, home_->cover, RevertToNone, CurrentTime);
    FocusHome();
  }
  // No cursor of the grab's own: over the cover its blank one shows, over the
  // child's windows theirs. Confined to the home screen's root window (which
  // is never unmapped either), the pointer stays where the child's windows
  // are; one that went to another screen while the grab was broken is
  // brought back.
  pointer_ = XGrabPointer(display_, home_->root, False, kPointerEvents, GrabModeAsync,
                          GrabModeAsync, home_->root, None, CurrentTime) == GrabSuccess;
  XFlush(display_);
  return HoldsGrabs();
}

void LockScreen::SetChildWindows(const std::uint32_t* windows, unsigned count) {
  childCount_ = count < unsigned(kMaxWindows) ? count : unsigned(kMaxWindows);
  for (unsigned i = 0; i < childCount_; ++i) children_[i] = windows[i];
  const Window top = childCount_ ? children_[childCount_ - 1] : 0;
  // The focus only says which of the child's windows its toolkit gives the
  // keys to; the keys themselves come here, through the grab.
  const bool moved = top != focused_;
  focused_ = top;
  if (moved) FocusHome();
  restack_ = true;
  KeepCoversOnTop();
  XFlush(display_);
}

bool LockScreen::IsChildWindow(Window window) const {
  for (unsigned i = 0; i < childCount_; ++i)
    if (children_[i] == window) return true;
  return false;
}

// The child's window that takes input, or the home cover when none is up.
// Should that window go (the child ends, the server closes our connection
// and with it the cover), the focus goes to no window at all: keys that come
// before the grabs are back are lost, not given to the window under the
// pointer, which may be the desktop's.
void LockScreen::FocusHome() {
  XSetInputFocus(display_, focused_ ? focused_ : home_->cover, RevertToNone, CurrentTime);
}

void LockScreen::HandleEvents() {
  // Answers read from the server bring the events that came before them
  // into Xlib's queue, where poll on the connection does not see them: go
  // on until the queue is empty.
  do {
    HandleQueuedEvents();
    KeepCoversOnTop();
    XFlush(display_);
  } while (XQLength(display_) > 0);
}

void LockScreen::HandleQueuedEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    HandleEvent(event);
  }
}

void LockScreen::HandleEvent(XEvent& event) {
  if (randrEvent_ >= 0 && event.type == randrEvent_ + RRScreenChangeNotify) {
    XRRUpdateConfiguration(&event);
    const auto& change = reinterpret_cast<const XRRScreenChangeNotifyEvent&>(event);
    const bool turned = change.rotation & (RR_Rotate_90 | RR_Rotate_270);
    if (Screen* screen = ScreenWithRoot(change.root))
      FitCover(*screen, turned ? change.height : change.width, turned ? change.width : change.height);
    return;
  }
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
      Forward(event);
      break;
    // A grab of ours ended without our asking (ours end only in Release):
    // it is asked for again before anything else is done.
    case FocusIn:
    case FocusOut:
      if (event.xfocus.mode == NotifyUngrab && event.xfocus.window == home_->root) keyboard_ = false;
      break;
    case EnterNotify:
    case LeaveNotify:
      if (event.xcrossing.mode == NotifyUngrab && event.xcrossing.window == home_->root) pointer_ = false;
      break;
    case ConfigureNotify: {
      const XConfigureEvent& e = event.xconfigure;
      if (Screen* screen = ScreenWithRoot(e.window)) {
        FitCover(*screen, e.width, e.height);
      } else if (Screen* covered = ScreenWithCover(e.window)) {
        if (e.x != 0 || e.y != 0 || e.width != covered->width || e.height != covered->height)
          XMoveResizeWindow(display_, covered->cover, 0, 0, unsigned(covered->width),
                            unsigned(covered->height));
      }
      restack_ = true;
      break;
    }
    case UnmapNotify:
      if (Screen* screen = ScreenWithCover(event.xunmap.window)) {
        XMapRaised(display_, screen->cover);
        if (screen == home_) FocusHome();  // the focus went with it
      }
      restack_ = true;
      break;
    case ReparentNotify:
      if (Screen* screen = ScreenWithCover(event.xreparent.window))
        if (event.xreparent.parent != screen->root)
          XReparentWindow(display_, screen->cover, screen->root, 0, 0);
      restack_ = true;
      break;
    case DestroyNotify:
      if (Screen* screen = ScreenWithCover(event.xdestroywindow.window)) {
        MakeCover(*screen);
        if (screen == home_) FocusHome();
      }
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

void LockScreen::KeepCoversOnTop() {
  if (!restack_) return;
  restack_ = false;
  for (int i = 0; i < screenCount_; ++i) KeepCoverOnTop(screens_[i]);
}

// Above the cover only the child's windows, and all of them: whatever else
// got there is put back beneath it, and a window of the child that got
// beneath it (mapped before the child named it, say) is raised. When the
// stacking cannot be read, this is done anyway.
void LockScreen::KeepCoverOnTop(const Screen& screen) {
  Window rootReturn = 0, parentReturn = 0;
  Window* stack = nullptr;
  unsigned count = 0;
  bool wrong = true;
  if (XQueryTree(display_, screen.root, &rootReturn, &parentReturn, &stack, &count) != 0) {
    unsigned i = 0;
    bool childBeneath = false;
    while (i < count && stack[i] != screen.cover) childBeneath |= IsChildWindow(stack[i++]);
    if (i < count) {
      wrong = childBeneath;
      for (++i; i < count; ++i)
        if (!IsChildWindow(stack[i])) wrong = true;
    }
    if (stack) XFree(stack);
  }
  if (!wrong) return;
  XRaiseWindow(display_, screen.cover);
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
  XTranslateCoordinates(display_, home_->root, focused_, e.x_root, e.y_root, &x, &y, &child);
  e.window = focused_;
  e.subwindow = None;
  e.x = x;
  e.y = y;
  e.same_screen = True;
  XSendEvent(display_, focused_, False, NoEventMask, &event);
}

void LockScreen::KeepKey(XKeyEvent& event) {
  if (event.type == KeyPress && focused_ != 0) {
    // Another client may have moved the input focus away; the child's
    // toolkit gives keys to the focused control of its focused window only.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus != focused_) FocusHome();
  }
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
  for (int i = 0; i < screenCount_; ++i) XDestroyWindow(display_, screens_[i].cover);
  // A window that is gone or unmapped by now refuses it, which is harmless.
  XSetInputFocus(display_, focusBefore_, revertBefore_, CurrentTime);
  XSync(display_, False);
}

}  // namespace guard
