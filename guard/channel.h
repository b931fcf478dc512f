// What the lock guard and its two children say to each other. The guard
// starts each child with one end of a SOCK_SEQPACKET socket pair as
// descriptor kChildChannelFd, its settings (a sealed memory file) as
// kChildSettingsFd, and kRoleVariable naming its part. Every message is one
// fixed-size packet.
//
// The picture child shows the saver (pictures, overlay, sound); it has no
// message that counts for anything but its windows. The prompt child asks
// for the password; only from it does the guard take kUnlock. Keys reach the
// children only as kKey messages, read by the guard under its grab: a key
// event that comes to a child through X (another client's XSendEvent) is
// not the user's and is dropped.
#pragma once

#include <cstdint>

namespace guard {

inline constexpr int kChildChannelFd = 3;
inline constexpr int kChildSettingsFd = 4;
// Set in the child's environment: the channel's descriptor number.
inline constexpr const char* kChannelVariable = "MURAL_GUARD_FD";
// Set in the child's environment: kPictureRole or kPromptRole.
inline constexpr const char* kRoleVariable = "MURAL_GUARD_ROLE";
inline constexpr const char* kPictureRole = "picture";
inline constexpr const char* kPromptRole = "prompt";
// Set in the guard's environment by whoever starts it: "PICTURE,PROMPT", the
// descriptors of the two children's settings, read once when the lock began.
inline constexpr const char* kSettingsVariable = "MURAL_GUARD_SETTINGS";

// Set by `mural` in the environment it starts the guard with: without it the
// guard was run by hand, and ends at once instead of covering the screen.
inline constexpr const char* kCallerVariable = "MURAL_GUARD_CALLER";

inline constexpr int kMaxWindows = 8;
inline constexpr int kMaxKeyText = 16;

enum MessageKind : std::uint32_t {
  // Child to guard: its windows that the guard keeps above its cover, bottom
  // first; the last one gets the pointer (and, from the prompt child, the
  // keys). count 0: none is up.
  kWindows = 1,
  // Prompt child to guard: the right password was given; the guard lets go
  // and ends. From the picture child it means nothing.
  kUnlock = 2,
  // Prompt child to guard: the prompt closed without the password (Esc,
  // Cancel, its time-out); the saver comes back from its start.
  kPromptClosed = 3,
  // Child to guard: the answer to kPing.
  kPong = 4,
  // Guard to prompt child: show the prompt.
  kShowPrompt = 16,
  // Guard to prompt child: a key pressed (count 1) or released (count 0).
  kKey = 17,
  // Guard to child: answer with kPong, from the loop that handles input.
  kPing = 18,
};

struct Message {
  std::uint32_t kind = 0;
  std::uint32_t count = 0;
  std::uint32_t windows[kMaxWindows] = {};
  // kKey: the key's symbol and the modifier state, as X gives them, and the
  // text it types (Latin-1, as XLookupString gives it; not terminated).
  std::uint32_t keysym = 0;
  std::uint32_t state = 0;
  std::uint32_t textLength = 0;
  char text[kMaxKeyText] = {};
};

}  // namespace guard
