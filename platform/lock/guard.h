// The screen lock's two processes, seen from the program: with password
// protection on, the saver runs as the child of the lock guard
// (guard/), a small program that covers the screen and holds the
// keyboard and pointer for the whole locked session and lets go only when
// told that the right password was given. The child takes no grab of its
// own; it tells the guard which of its windows are up, and gets its input
// from the guard.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Makes this process the lock guard, with the rest of the saver run in a
// new child. Called before the first window. Returns only in the guard's
// child, which from then on tells the guard of every window it shows and
// hides, or when the guard cannot be started (it says so on standard
// error): the saver then locks the screen by itself.
void StartLockGuard();

// Runs the saver (this program with /S) under a lock guard of its own and
// waits, handling events but no input, until the guard has ended: the setup
// dialog's test with protection on, which then holds like the saver's lock
// even if this process dies meanwhile. The guard's children take their
// settings from `settings` (a settings snapshot) instead of the file.
// Returns false when the guard could not be started (said on standard
// error).
bool RunSaverUnderLockGuard(const std::string& settings);

// In a guard's child started by RunSaverUnderLockGuard: the settings it was
// handed; nullopt in any other process.
std::optional<std::string> SettingsFromLockGuard();

// True in the guard's child.
bool UnderLockGuard();
// True when the guard started this child after an earlier one ended without
// the right password: the password is asked for at once.
bool RestartedByLockGuard();

// Tells the guard that the right password was given: the screen is unlocked.
void ReportUnlocked();

// The descriptor that xss-lock --transfer-sleep-lock passes in
// XSS_SLEEP_LOCK_FD holds off the system's sleep until the screen is
// locked: closed here once the saver's window holds the grabs. (Under the
// guard the guard closes it.)
void ReleaseSleepLock();

}  // namespace platform
