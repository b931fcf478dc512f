// Sound playback: the multimedia library's sndPlaySound.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint16_t SND_SYNC = 0x0000;
inline constexpr uint16_t SND_ASYNC = 0x0001;
inline constexpr uint16_t SND_NODEFAULT = 0x0002;
inline constexpr uint16_t SND_LOOP = 0x0008;

// Plays the wave file at a Windows-style path. With flags 0 the call returns
// when the sound has finished, and when the file cannot be played the
// program's default sound plays instead. With no audio device nothing plays.
// Returns nonzero when the named file itself was played.
int16_t sndPlaySound(const char* winPath, uint16_t flags);

}  // namespace platform
