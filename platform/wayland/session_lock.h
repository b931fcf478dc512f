// The compositor's session lock (ext-session-lock-v1), the only code that
// speaks the Wayland protocol: it locks the session, keeps one lock surface
// on every output (outputs added later get one too), shows the frames it is
// given in them, and reports the keys and pointer movements the compositor
// sends to them. Once locked, the session stays locked until Unlock(),
// whatever happens to this process: the compositor keeps every output
// covered and gives the lock to the next client that asks for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::wayland {

// True in a Wayland session: WAYLAND_DISPLAY names a compositor, or the
// login manager says the session is one (XDG_SESSION_TYPE=wayland). There,
// X11 grabs hold nothing but X clients, so no X11 lock may be offered.
bool InWaylandSession();

// A key press as typed: its keysym, the text it produces (UTF-8, empty for a
// key such as Escape) and the modifiers held.
struct Key {
  uint32_t keysym = 0;
  std::string text;
  bool shift = false, control = false, alt = false;
};

class SessionLock {
 public:
  // Connects to the compositor and locks the session, waiting until the
  // compositor says it is locked (every output covered). nullptr, with the
  // reason in `error`, when there is no compositor, it offers no session
  // lock, or it refuses this lock (another locker holds one).
  static std::unique_ptr<SessionLock> Lock(std::string* error);
  ~SessionLock();
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;

  // The connection's descriptor, readable when events wait: then Dispatch().
  int Descriptor() const;
  // Reads and handles every waiting event, then sends what is queued. False
  // when the connection is gone or the compositor ended the lock itself (the
  // process should then end: a locked session stays locked for the next
  // locker).
  bool Dispatch();

  // The size of the first output's lock surface, as the compositor set it
  // (0 x 0 before its first configure). Frames for it are drawn at this size.
  int Width() const;
  int Height() const;

  // Shows a frame (0xAARRGGBB pixels, `stride` bytes a row) on the first
  // output; every other output shows black. A frame of another size than
  // the surface is drawn at its top-left corner, the rest black.
  void Show(const uint32_t* pixels, int width, int height, int stride);

  // Ends the lock: the compositor shows the session again.
  void Unlock();

  std::function<void(const Key&)> onKey;
  // Pointer movement over the first output, in its surface's pixels; and a
  // button pressed.
  std::function<void(double x, double y)> onPointerMotion;
  std::function<void(double x, double y)> onPointerButton;
  // The first output's lock surface changed size.
  std::function<void()> onResize;

  struct State;

 private:
  explicit SessionLock(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// True when a client can connect to the compositor WAYLAND_DISPLAY names.
bool CompositorReachable();

// True when the compositor WAYLAND_DISPLAY names offers a session lock
// (without locking anything); false also when there is none to reach.
bool CompositorOffersSessionLock();

}  // namespace platform::wayland
