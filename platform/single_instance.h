// The test for another running copy of the program.
#pragma once

namespace platform {

// Takes the per-user lock of the program for the rest of the process's life.
// Returns false when another running copy already holds it. A crashed copy
// holds nothing, so no stale lock can remain.
bool TakeSingleInstanceLock();

}  // namespace platform
