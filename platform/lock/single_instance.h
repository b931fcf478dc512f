// The test for another running copy of the program.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Takes the per-user lock of the program for the rest of the process's life.
// Returns false when another running copy already holds it. A crashed copy
// holds nothing, so no stale lock can remain. When no lock file can be made
// at all, the program is let run (true): a missing lock must not stop it.
// Calling it again in a process that holds the lock returns true, and so
// does the lock guard's child: the guard holds the lock for it.
bool TakeSingleInstanceLock();

// The descriptor that holds the lock, -1 when none is held (the lock guard
// keeps it open across its exec).
int HeldSingleInstanceLock();

// The lock file: "mural.lock" in $XDG_RUNTIME_DIR, or else in a private
// per-user directory "mural-<uid>" under $TMPDIR (default /tmp), made with
// mode 0700 and used only when it is a real directory (no symbolic link)
// owned by the user and closed to everyone else. nullopt: no safe place.
std::optional<std::string> SingleInstanceLockPath();

}  // namespace platform
