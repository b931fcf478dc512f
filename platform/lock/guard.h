// Starting the screen lock's guard (guard/): with password protection on,
// the saver runs as two children of the lock guard, a small program that
// covers the screen and holds the keyboard and pointer for the whole locked
// session and lets go only when its prompt child says that the right
// password was given. What the children do is in guard_child.h.
#pragma once

#include <string>

namespace platform {

// The settings the guard hands to its children, read once when the lock
// starts (settings snapshots): the picture child's, which lacks the
// verifier, and the prompt child's, which has it.
struct LockSettings {
  std::string pictures;
  std::string prompt;
};

// Makes this process the lock guard, by exec: called before the first
// window. Returns only when the guard cannot be started (it says so on
// standard error): the saver then locks the screen by itself.
void BecomeLockGuard(const LockSettings& settings);

// Runs the saver under a lock guard of its own and waits, handling events
// but no input, until the guard has ended: the setup dialog's test with
// protection on, which then holds like the saver's lock even if this
// process dies meanwhile. Returns false when the guard could not be started
// (said on standard error).
bool RunSaverUnderLockGuard(const LockSettings& settings);

// The descriptor that xss-lock --transfer-sleep-lock passes in
// XSS_SLEEP_LOCK_FD holds off the system's sleep until the screen is
// locked: closed here once the saver's window holds the grabs. (Under the
// guard the guard closes it.)
void ReleaseSleepLock();

}  // namespace platform
