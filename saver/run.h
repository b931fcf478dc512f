// The saver's run: the saver window, then with protection on the prompt,
// again and again until the right password is given.
#pragma once

#include "platform/lock/guard.h"

#include <optional>

// What follows the saver run: back to the caller (the setup dialog's "Show"
// test), or the end of the program (saver mode), which then comes at once,
// before the last window is even taken down.
enum class AfterSaver { Return, EndProgram };

// Shows the saver window until the user is done with it: with password
// protection on, until the prompt accepted the right password. Used by the
// saver mode and by the setup dialog's "Show" test, which with protection
// on runs the saver as a program of its own under a lock guard.
void RunSaverUntilDone(AfterSaver after = AfterSaver::Return);

// The settings as they stand, as the lock guard hands them to its children:
// the picture child's without the verifier. nullopt when the verifier
// cannot be made.
std::optional<platform::LockSettings> LockSettingsSnapshots();

// The lock guard's picture child: the saver window once; its end (a real
// movement of the mouse) is the process's end, which brings the prompt.
void RunLockedPictures();

// The lock guard's prompt child: the prompt each time the guard asks for
// it, until the right password is given.
void RunLockedPrompt();
