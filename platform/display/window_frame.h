// What the window manager is told about a top-level window's frame, and
// what it answers: the X11 side of the forms toolkit's windows.
//
// Qt's own hints do not say enough: it offers no way to ask for a title bar
// with neither a minimise nor a maximise button, its fixed-size dialog flag
// is a Windows one that X11 ignores, and an empty title becomes the
// application's name. On a server without X11 (the widget tests' offscreen
// platform) every call here does nothing.
#pragma once

namespace platform {

struct FrameHints {
  bool decorated = true;   // false: no frame at all, not even a border
  bool systemMenu = true;  // the title bar's menu and the close function
};

// Sets _MOTIF_WM_HINTS on the window: a border and a title bar (with the
// menu when asked) or nothing, and as functions moving (and closing with the
// system menu) only: no resizing, minimising or maximising.
void SetFrameHints(unsigned long window, FrameHints hints);

// Sets the window's title to the empty text, WM_NAME and _NET_WM_NAME both.
void SetEmptyTitle(unsigned long window);

struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;  // pixels
};

// The frame the window manager puts, or will put, around the window: asked
// for with _NET_REQUEST_FRAME_EXTENTS (so it works before the window is
// mapped) and waited for briefly. All 0 when no window manager runs, or it
// does not take such requests or does not answer, and for an
// override-redirect window, which none frames; set the hints first, since
// the frame depends on them.
FrameExtents FrameExtentsOf(unsigned long window);

// From now on, a window of this program that its window manager rolls up
// (shades: a wheel or a double-click on the title bar, or its menu) is
// rolled down again at once: no manager can be told that a window cannot
// be rolled up, and a rolled-up modal dialog leaves the user nothing to
// answer. Idempotent.
void KeepWindowsUnrolled();

// Gives the input focus back to a window of this program after another
// program (the lock guard) has had it. Set with the server's present time:
// the toolkit would give its latest timestamp, which is older than the other
// program's focus change, and the server ignores such a request.
void TakeFocusBack(unsigned long window);

// True when the window is on the screen (mapped, and its parents too): a
// window manager that maps windows itself may not have got round to it yet.
bool OnScreen(unsigned long window);

// Takes the window off the screen now: the request is sent at once, ahead
// of anything the program does next. For a program about to end, whose
// windows the server would otherwise take down only with the rest of its
// resources (at 4K that is a frame or two later).
void UnmapAtOnce(unsigned long window);

}  // namespace platform
