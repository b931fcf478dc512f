// What the lock needs of the memory limits it is started under.
#pragma once

namespace platform {

// Raises this process's soft limits on address space and data to their hard
// limits; the lock guard and its children inherit them. A soft limit is the
// session's default, there for programs to raise when they need more, and
// a lock needs more: the toolkit alone takes over 100 MB of address space,
// and checking the password takes 64 MiB at once. Under a lower soft limit
// the settings could not be handed to the guard, and a prompt child could
// never check the right password: the user would be locked out. A hard
// limit cannot be raised, and is left as it is.
void RaiseSoftMemoryLimits();

}  // namespace platform
