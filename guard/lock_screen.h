// The guard's hold on the display: a black override-redirect window over the
// whole root window, kept mapped, on top and as large as the root window
// whatever other clients do; the keyboard and pointer grabs on the root
// window; and the input those grabs bring in, passed on to the one window of
// the child that takes it. Everything is made in Open; nothing is allocated
// afterwards.
#pragma once

#include <X11/Xlib.h>

#include "guard/channel.h"

namespace guard {

class LockScreen {
 public:
  // Connects to $DISPLAY and maps the cover. False: no display to lock.
  bool Open();
  int ConnectionFd() const { return ConnectionNumber(display_); }

  // Tries for the grabs that are not held yet; true when both are held.
  bool TakeGrabs();
  bool HoldsGrabs() const { return keyboard_ && pointer_; }

  // The child's windows to keep above the cover, bottom first; input goes to
  // the last. Keys that come while none is up wait for the next one.
  void SetChildWindows(const std::uint32_t* windows, unsigned count);

  // Handles every event the server has sent.
  void HandleEvents();
  // True when events wait in Xlib's queue (read along with an answer), where
  // polling the connection does not see them.
  bool HasQueuedEvents() const { return XQLength(display_) > 0; }

  // Lets go of the grabs and takes the cover down.
  void Release();

 private:
  void MakeCover();
  void FitCover(int width, int height);
  void HandleQueuedEvents();
  void KeepCoverOnTop();
  bool IsChildWindow(Window window) const;
  void Forward(XEvent& event);
  void ForwardHeldKeys();

  Display* display_ = nullptr;
  Window root_ = 0;
  Window cover_ = 0;
  Cursor blank_ = 0;
  int width_ = 0, height_ = 0;
  bool keyboard_ = false, pointer_ = false;
  bool restack_ = false;
  int randrEvent_ = -1;  // the first event number of RandR, -1 without it

  Window children_[kMaxWindows] = {};
  unsigned childCount_ = 0;
  Window focused_ = 0;

  // Keys typed while no window of the child is up (the saver giving way to
  // the prompt): at most this many, oldest first.
  static constexpr int kHeldKeys = 64;
  XKeyEvent held_[kHeldKeys] = {};
  int heldCount_ = 0;
};

}  // namespace guard
