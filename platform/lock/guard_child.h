// The screen lock seen from the guard's children. With protection on, the
// saver runs as two children of the lock guard (guard/): the picture child
// shows the saver and can do no more than end it; the prompt child asks for
// the password and is the only one whose word unlocks. Neither takes a grab
// of its own. Each tells the guard which of its windows are up; the guard
// passes them the pointer, and the prompt child the keys, which reach it
// only over the channel: a key that comes through X under the guard is
// another client's, and is dropped.
#pragma once

#include "platform/lock/guard_role.h"

namespace platform {

// In a child, once the toolkit has started: from now on its windows are
// reported to the guard as they are shown and hidden, its key events from X
// are dropped, the guard's keys go to its top window, and the guard's pings
// are answered.
void StartGuardLink();

// A saver that locks by itself (no guard could be started): its windows are
// kept from the window manager as under the guard, so that none goes
// beneath its own cover.
void WatchLockWindows();

// The prompt child: waits until the guard says that the prompt is due.
void WaitForPromptRequest();
// The prompt child: the prompt closed without the right password.
void ReportPromptClosed();
// The prompt child: the right password was given; the screen is unlocked.
void ReportUnlocked();

}  // namespace platform
