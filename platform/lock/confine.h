// What the lock guard's children may do, set by each at its start.
#pragma once

namespace platform {

// The prompt child: not dumpable, so that no other process of the user can
// trace it, read its memory or take its channel to the guard (pidfd_getfd).
void HardenPromptChild();

// The picture child, before it reads any picture: no new privileges, and
// where the kernel has Landlock a filesystem it can read but not write,
// create, remove or execute in (sound devices and /dev/null apart), and no
// signal to any process outside it (the guard, the prompt child); where it
// has no Landlock, a system-call filter refusing the same, less finely. A
// decoder taken over by a picture can then neither write files nor start
// programs. Where the kernel has neither it runs as before, and says so
// once on standard error.
void ConfinePictureChild();

}  // namespace platform
