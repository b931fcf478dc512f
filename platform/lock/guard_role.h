// Which part of the screen lock this process plays, told before the toolkit
// is loaded: with protection on, the saver runs as the lock guard's two
// children (guard_child.h), and each learns its part and its settings from
// what the guard hands over.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class LockRole { None, Pictures, Prompt };

// The part this process plays under the guard; None when it is no child of
// a guard (the channel must be what the guard hands over).
LockRole LockGuardRole();
// True in either of the guard's children.
bool UnderLockGuard();

// The settings the guard handed this child, read when the lock started;
// nullopt when none could be read (or this is no child of a guard).
std::optional<std::string> SettingsFromLockGuard();

}  // namespace platform
