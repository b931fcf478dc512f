// Work cut into parts that run at once, each on a thread of its own.
#pragma once

#include <functional>

namespace platform {

// Runs part(0) to part(parts - 1): part 0 on this thread, each other one on
// a thread of its own, or on this thread too when `threaded` is false or no
// thread can be had. Returns once every part has ended. A part that throws
// does so here, after every part has ended (the lowest part's throw when
// more than one does), so that no thread is left running and the process
// never ends over it.
void RunParts(int parts, const std::function<void(int)>& part, bool threaded = true);

}  // namespace platform
