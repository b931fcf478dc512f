// The guard's hold on the display: on every X screen of it, a black
// override-redirect window over the whole root window, kept mapped, on top
// and as large as the root window whatever other clients do; the keyboard
// and pointer grabs, on the root window of the screen the pointer was on at
// the start (the home screen), with the pointer kept on that screen; and the
// input those grabs bring in: the pointer passed on to the one window of the
// child that takes it, the keys kept as messages for the guard to hand on. The child runs on the home screen (its DISPLAY names it), so its
// prompt is always where the pointer is. A grab that is lost (the server's
// grab-break key) is taken back as soon as the server says so, and checked
// for at every TakeGrabs anyway; a connection the server closed is opened
// again. Everything is made in Open; nothing is allocated afterwards but by
// Reopen.
#pragma once

#include <X11/Xlib.h>

#include "guard/channel.h"

namespace guard {

class LockScreen {
 public:
  // Connects to $DISPLAY, maps the covers and gives the keyboard focus to
  // the home screen's cover; sets DISPLAY to the home screen for the
  // children. False: no display to lock.
  bool Open();
  int ConnectionFd() const { return ConnectionNumber(display_); }
  // True once the server has closed the connection: a client's KillClient
  // (xkill of a cover) or the server's other grab-break key, XF86ClearGrab,
  // which ends the client that holds a grab. Nothing is held then.
  bool Lost() const { return lost_; }
  // Connects again, to the same home screen, and puts the covers and the
  // focus back (TakeGrabs then takes the grabs); the child's windows are
  // kept above them as before. The one thing done after the start that
  // allocates. False: the display cannot be reached.
  bool Reopen();

  // Asks for both grabs, held or not: one this client still holds stays as
  // it is, one that was broken is taken back unless another client holds it
  // now. True when both are held.
  bool TakeGrabs();
  // As far as the server has told: a grab it said was broken counts as lost
  // at once, one broken without a word only at the next TakeGrabs.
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

  // Lets go of the grabs, takes the covers down and gives the focus back to
  // the window that had it at the start.
  void Release();

 private:
  static constexpr int kMaxScreens = 8;

  struct Screen {
    Window root = 0;
    Window cover = 0;
    Cursor blank = 0;
    int width = 0, height = 0;
  };

  bool Connect();
  void MakeCover(Screen& screen);
  void FitCover(Screen& screen, int width, int height);
  Screen* ScreenWithRoot(Window root);
  Screen* ScreenWithCover(Window cover);
  void HandleQueuedEvents();
  void HandleEvent(XEvent& event);
  void KeepCoversOnTop();
  void KeepCoverOnTop(const Screen& screen);
  bool IsChildWindow(Window window) const;
  void FocusHome();
  void Forward(XEvent& event);
  void KeepKey(XKeyEvent& event);

  Display* display_ = nullptr;
  Screen screens_[kMaxScreens] = {};
  int screenCount_ = 0;
  Screen* home_ = nullptr;  // where the grabs, the pointer and the child are
  Window focusBefore_ = 0;
  int revertBefore_ = RevertToPointerRoot;
  bool keyboard_ = false, pointer_ = false;
  bool lost_ = false;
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
