// The guard's hold on the display: a black override-redirect window over the
// whole root window, kept mapped, on top and as large as the root window
// whatever other clients do; the keyboard and pointer grabs on the root
// window; and the input those grabs bring in: the pointer passed on to the
// one window of the child that takes it, the keys kept as messages for the
// guard to hand on. Everything is made in Open; nothing is allocated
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

  // The child's windows to keep above the cover, bottom first; the pointer
  // goes to the last, which also has the input focus.
  void SetChildWindows(const std::uint32_t* windows, unsigned count);

  // The oldest key read under the grab and not yet taken, as a kKey
  // message; false when none waits. Keys wait until taken, at most
  // kHeldKeys of them (later ones are dropped).
  bool TakeKey(Message& key);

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
  void KeepKey(XKeyEvent& event);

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

  // Keys read and not yet taken: a ring, oldest at heldFirst_.
  static constexpr int kHeldKeys = 64;
  Message held_[kHeldKeys] = {};
  int heldFirst_ = 0, heldCount_ = 0;
};

}  // namespace guard
