// The saver as a Wayland session lock: with password protection on in a
// Wayland session, the compositor's session lock takes the place of the X11
// lock guard. The compositor covers every output and gives the keyboard to
// no one but the lock until it is ended, and keeps the session locked if
// this program dies. A small supervisor (the process the launcher waits
// for) starts the locking program again after such an end, and the new one
// takes the lock over at the password prompt.
//
// The program's windows are drawn off screen, at the first output's size,
// and each frame is shown in the lock; keys and pointer movement reach them
// from the lock. Other outputs show black.
#pragma once

namespace platform::wayland {

// Called before the toolkit starts, in a saver that locks in a Wayland
// session. Becomes the supervisor, which returns only in the locking child;
// the child locks the session and sets the toolkit up to draw off screen.
// Where the compositor offers no session lock (or none can be reached), says
// so in one line on standard error and ends the program with status 1,
// having shown nothing: there is no X11 lock to fall back to.
void LockSessionBeforeToolkit();

// After the toolkit has started, in the locking child: shows the program's
// windows in the lock and passes keys and pointer to them.
void ShowWindowsInLock();

// True in a locking child started again after an earlier one ended without
// the right password: the password is asked for at once.
bool RestartedAfterLockEnded();

// The right password was given: ends the session lock and tells the
// supervisor that the lock is over. Does nothing where no lock is held.
void UnlockSession();

}  // namespace platform::wayland
