// What the lock guard and its child say to each other. The guard starts the
// child with one end of a SOCK_SEQPACKET socket pair as descriptor
// kChildChannelFd and the variables below set; the child sends fixed-size
// messages, one per packet. Nothing the child sends can make the guard let
// go except kUnlock, and the child sends that only after the right password.
#pragma once

#include <cstdint>

namespace guard {

inline constexpr int kChildChannelFd = 3;
// Set in the child's environment: the channel's descriptor number.
inline constexpr const char* kChannelVariable = "MURAL_GUARD_FD";
// Set in the child's environment: "saver" for the first child, "prompt" for
// one started again after an earlier one ended without the password.
inline constexpr const char* kStartVariable = "MURAL_GUARD_START";

// Set by `mural` in the environment it starts the guard with: without it the
// guard was run by hand, and ends at once instead of covering the screen.
inline constexpr const char* kCallerVariable = "MURAL_GUARD_CALLER";

inline constexpr int kMaxWindows = 8;

enum MessageKind : std::uint32_t {
  // The child's windows that the guard keeps above its cover, bottom first;
  // the last one takes the keyboard and the pointer. count 0: none is up.
  kWindows = 1,
  // The right password was given: the guard lets go and ends.
  kUnlock = 2,
};

struct Message {
  std::uint32_t kind = 0;
  std::uint32_t count = 0;
  std::uint32_t windows[kMaxWindows] = {};
};

}  // namespace guard
