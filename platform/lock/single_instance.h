// The test for another running copy of the program. There are two kinds of
// copy, each with a lock of its own: the saver (which with protection on is
// the screen lock) and the setup dialog. Two savers never run at once, nor
// two setup dialogs; a setup dialog left open does not keep the screen from
// locking.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class CopyKind { Saver, Setup };

enum class CopyLock {
  Taken,          // this process is the one copy of its kind
  HeldByAnother,  // another copy of the kind runs
  NoSafePlace,    // no private folder can hold the lock: whether another runs is unknown
};

// Takes the per-user lock of `kind` for the rest of the process's life, or
// until ReleaseSingleInstanceLock. A crashed copy holds nothing, so no stale
// lock can remain. Taking it again in a process that holds it gives Taken,
// and so does the saver's lock in the lock guard's child: the guard holds it
// for it. NoSafePlace comes with the reason, one line, in `reason`.
CopyLock TakeSingleInstanceLock(CopyKind kind, std::string* reason = nullptr);

// Lets go of the lock of `kind` (the setup dialog's test holds the saver's
// lock while it runs).
void ReleaseSingleInstanceLock(CopyKind kind);

// The descriptor that holds the saver's lock, -1 when none is held (the lock
// guard keeps it open across its exec).
int HeldSingleInstanceLock();

// The lock file of `kind`: "mural.lock" (the saver) or "mural-setup.lock"
// in $XDG_RUNTIME_DIR when that is a folder of the user's in which the lock
// can be made; else in the private folder "mural-<uid>" under $TMPDIR
// (default /tmp), made with mode 0700, used only when it is a real folder
// (no symbolic link) of the user's, and closed to everyone else (one of the
// user's that others may read is closed first). nullopt: no safe place, and
// `reason` says why.
std::optional<std::string> SingleInstanceLockPath(CopyKind kind = CopyKind::Saver,
                                                  std::string* reason = nullptr);

}  // namespace platform
