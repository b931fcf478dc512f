// Wave playback on the host: the part of sndPlaySound that works on host
// paths, so that it can be used and tried without the Windows-style path
// mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::sound {

// Wave files larger than this are not loaded (they count as unplayable).
inline constexpr std::size_t kMaxWaveFileBytes = 64u * 1024 * 1024;

// The default sound: a soft sine tone, synthesised as 16-bit signed mono.
inline constexpr int kDefaultToneRate = 22050;       // frames per second
inline constexpr int kDefaultToneFrequency = 880;    // Hz
inline constexpr int kDefaultToneMilliseconds = 250;
inline constexpr int kDefaultToneFadeMilliseconds = 10;
inline constexpr int16_t kDefaultTonePeak = 6000;    // of 32767

// Plays the wave file at a host path (nullopt: a path that names nothing) and
// returns when it has been played. When the file cannot be loaded or played,
// the default tone plays instead, unless `flags` holds SND_NODEFAULT. With
// no usable audio device nothing plays. True when the file itself played.
bool PlayHostWave(const std::optional<std::string>& hostPath, uint16_t flags);

// Releases the audio subsystem. The next sound initialises it afresh, with
// the audio driver the environment names at that time.
void ShutDownAudio();

}  // namespace platform::sound
