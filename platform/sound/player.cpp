// Plays wave files through SDL's audio: the file is read into memory (up to
// a cap), decoded by SDL's wave loader, and queued on a device opened with
// the wave's own format, so that SDL converts to whatever the hardware wants.
#include "platform/sound/player.h"

#include "platform/dynamic_library.h"
#include "platform/host_file.h"
#include "platform/sound/sound.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

namespace platform::sound {
namespace {

// How far ahead of the device the queue is kept, and the step of the wait.
constexpr uint32_t kQueueAheadSeconds = 2;
constexpr uint32_t kPollMilliseconds = 10;
// A device that stops taking samples must not hold the program for longer
// than the sound itself plus this.
constexpr uint64_t kStallAllowanceMilliseconds = 2000;
// Extra time for the last buffer to leave the speaker before the device closes.
constexpr uint32_t kDrainMarginMilliseconds = 20;
constexpr Uint16 kDeviceBufferFrames = 1024;

// SDL, loaded with the first sound: most runs play none. Without it (or with
// any of its functions missing) there is no audio, as with no device.
struct Sdl {
  decltype(&SDL_WasInit) WasInit = nullptr;
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&SDL_RWFromConstMem) RWFromConstMem = nullptr;
  decltype(&SDL_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&SDL_FreeWAV) FreeWAV = nullptr;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&SDL_QueueAudio) QueueAudio = nullptr;
  decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
  decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus = nullptr;
  decltype(&SDL_GetTicks64) GetTicks64 = nullptr;
  decltype(&SDL_Delay) Delay = nullptr;
  decltype(&SDL_GetError) GetError = nullptr;
};

const Sdl* LoadSdl() {
  static const Sdl* const sdl = []() -> const Sdl* {
    static const DynamicLibrary library(MURAL_SDL2_SONAME);
    static Sdl f;
    const bool complete =
        library.Get(f.WasInit, "SDL_WasInit") && library.Get(f.SetHint, "SDL_SetHint") &&
        library.Get(f.InitSubSystem, "SDL_InitSubSystem") &&
        library.Get(f.QuitSubSystem, "SDL_QuitSubSystem") && library.Get(f.RWFromConstMem, "SDL_RWFromConstMem") &&
        library.Get(f.LoadWAV_RW, "SDL_LoadWAV_RW") && library.Get(f.FreeWAV, "SDL_FreeWAV") &&
        library.Get(f.OpenAudioDevice, "SDL_OpenAudioDevice") &&
        library.Get(f.CloseAudioDevice, "SDL_CloseAudioDevice") &&
        library.Get(f.PauseAudioDevice, "SDL_PauseAudioDevice") && library.Get(f.QueueAudio, "SDL_QueueAudio") &&
        library.Get(f.GetQueuedAudioSize, "SDL_GetQueuedAudioSize") &&
        library.Get(f.GetAudioDeviceStatus, "SDL_GetAudioDeviceStatus") &&
        library.Get(f.GetTicks64, "SDL_GetTicks64") && library.Get(f.Delay, "SDL_Delay") &&
        library.Get(f.GetError, "SDL_GetError");
    return complete ? &f : nullptr;
  }();
  return sdl;
}

// SDL's functions, once AudioReady() has loaded them.
const Sdl& sdl() { return *LoadSdl(); }

// PCM samples in some SDL audio format, ready to queue.
struct Sound {
  SDL_AudioSpec spec{};
  const uint8_t* data = nullptr;
  std::size_t length = 0;
};

struct WaveBufferFree {
  void operator()(Uint8* buffer) const { sdl().FreeWAV(buffer); }
};
using WaveBuffer = std::unique_ptr<Uint8, WaveBufferFree>;

// Decodes a wave file's bytes; false when SDL's loader refuses them.
bool DecodeWave(const std::string& bytes, SDL_AudioSpec& spec, WaveBuffer& samples,
                std::size_t& length) {
  if (bytes.empty()) return false;
  SDL_RWops* stream = sdl().RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (stream == nullptr) return false;
  Uint8* buffer = nullptr;
  Uint32 bufferLength = 0;
  // freesrc = 1: the loader closes the stream whatever happens.
  if (sdl().LoadWAV_RW(stream, 1, &spec, &buffer, &bufferLength) == nullptr) return false;
  samples.reset(buffer);
  length = bufferLength;
  return true;
}

std::vector<int16_t> SynthesiseDefaultTone() {
  constexpr int frames = kDefaultToneRate * kDefaultToneMilliseconds / 1000;
  constexpr int fadeFrames = kDefaultToneRate * kDefaultToneFadeMilliseconds / 1000;
  std::vector<int16_t> tone(frames);
  for (int n = 0; n < frames; ++n) {
    // A linear fade at both ends keeps the start and the stop from clicking.
    const double envelope =
        std::min({1.0, double(n) / fadeFrames, double(frames - 1 - n) / fadeFrames});
    const double phase = 2.0 * std::numbers::pi * kDefaultToneFrequency * n / kDefaultToneRate;
    tone[n] = static_cast<int16_t>(std::lround(kDefaultTonePeak * envelope * std::sin(phase)));
  }
  return tone;
}

// The first sound that cannot be played says why, in one line; later ones
// are silent, since a machine without a sound card would otherwise say so
// with every picture.
void SayOnceWhySoundsAreNotHeard(const char* reason) {
  static bool said = false;
  if (said) return;
  said = true;
  std::fprintf(stderr, "mural: cannot play sounds: %s\n", reason != nullptr && *reason != '\0' ? reason : "no audio device");
}

// ALSA's library writes its own complaints to standard error, several lines
// each time a device cannot be opened (no sound card): it is loaded before SDL
// loads it for its ALSA driver, and told to keep them to itself. SDL's own
// error says what went wrong.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietenAlsa() {
  static const DynamicLibrary alsa("libasound.so.2");
  int (*setHandler)(AlsaErrorHandler) = nullptr;
  if (alsa.Get(setHandler, "snd_lib_error_set_handler")) setHandler(IgnoreAlsaError);
}

// SDL and its audio subsystem are brought up on the first sound and kept.
// When the audio cannot be had (no driver at all), the next sound tries again.
bool AudioReady() {
  if (LoadSdl() == nullptr) return false;
  if (sdl().WasInit(SDL_INIT_AUDIO) != 0) return true;
  // SDL would otherwise take SIGINT and SIGTERM for quit events that nobody
  // reads: a host saver's SIGTERM, or the user's Ctrl+C, must keep ending the
  // program while a sound plays.
  sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietenAlsa();
  if (sdl().InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  SayOnceWhySoundsAreNotHeard(sdl().GetError());
  return false;
}

// Plays the samples and returns when they have been heard. False when no
// device would take them, so that nothing at all was played.
bool PlayOnDevice(const Sound& sound) {
  SDL_AudioSpec wanted = sound.spec;
  wanted.samples = kDeviceBufferFrames;
  wanted.callback = nullptr;  // samples are queued
  wanted.userdata = nullptr;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts from the wave's own format as needed.
  const SDL_AudioDeviceID device = sdl().OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    SayOnceWhySoundsAreNotHeard(sdl().GetError());
    return false;
  }

  const std::size_t frameBytes = std::size_t(SDL_AUDIO_BITSIZE(wanted.format) / 8) * wanted.channels;
  const std::size_t bytesPerSecond = frameBytes * std::size_t(wanted.freq);
  const std::size_t chunk = bytesPerSecond * kQueueAheadSeconds;
  std::size_t queued = 0;
  // Keeps about a second or two ahead of the device, so that a long sound is
  // never copied whole into SDL's queue.
  auto topUp = [&]() {
    while (queued < sound.length && sdl().GetQueuedAudioSize(device) < bytesPerSecond) {
      const std::size_t piece = std::min(chunk, sound.length - queued);
      if (sdl().QueueAudio(device, sound.data + queued, static_cast<Uint32>(piece)) != 0) return false;
      queued += piece;
    }
    return true;
  };
  if (!topUp()) {
    sdl().CloseAudioDevice(device);
    return false;
  }
  sdl().PauseAudioDevice(device, 0);

  const uint64_t soundMilliseconds = uint64_t(sound.length) * 1000 / bytesPerSecond;
  const uint64_t giveUpAt = sdl().GetTicks64() + soundMilliseconds + kStallAllowanceMilliseconds;
  while ((queued < sound.length || sdl().GetQueuedAudioSize(device) > 0) &&
         sdl().GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING && sdl().GetTicks64() < giveUpAt) {
    sdl().Delay(kPollMilliseconds);
    if (!topUp()) break;
  }
  // The queue is empty once the device has taken the last samples into its
  // own buffer; they still have to be played out from there. That buffer
  // holds no more than the sound itself.
  if (obtained.freq > 0) {
    const uint64_t bufferMilliseconds = uint64_t(obtained.samples) * 1000 / uint64_t(obtained.freq);
    sdl().Delay(static_cast<Uint32>(std::min(bufferMilliseconds, soundMilliseconds)) +
              kDrainMarginMilliseconds);
  }
  sdl().CloseAudioDevice(device);
  return true;
}

void PlayDefaultTone() {
  static const std::vector<int16_t> tone = SynthesiseDefaultTone();
  Sound sound;
  sound.spec.freq = kDefaultToneRate;
  sound.spec.format = AUDIO_S16SYS;
  sound.spec.channels = 1;
  sound.data = reinterpret_cast<const uint8_t*>(tone.data());
  sound.length = tone.size() * sizeof(int16_t);
  PlayOnDevice(sound);
}

bool PlayWaveFile(const std::string& hostPath) {
  Sound sound;
  WaveBuffer samples;
  {
    // The file's bytes are let go of once decoded, before the long wait.
    const auto bytes = ReadRegularFile(hostPath, kMaxWaveFileBytes);
    if (!bytes || !DecodeWave(*bytes, sound.spec, samples, sound.length)) return false;
  }
  if (sound.length == 0) return true;  // a wave of no samples plays as silence
  sound.data = samples.get();
  return PlayOnDevice(sound);
}

}  // namespace

bool PlayHostWave(const std::optional<std::string>& hostPath, uint16_t flags) {
  // With no audio at all there is nothing to play, not even the default.
  if (LoadSdl() == nullptr) {
    SayOnceWhySoundsAreNotHeard("cannot load " MURAL_SDL2_SONAME);
    return false;
  }
  if (!AudioReady()) return false;
  // Playback is always synchronous and plays once: the program only ever
  // asks for that (SND_ASYNC and SND_LOOP are not honoured).
  if (hostPath && PlayWaveFile(*hostPath)) return true;
  if ((flags & SND_NODEFAULT) == 0) PlayDefaultTone();
  return false;
}

void ShutDownAudio() {
  if (LoadSdl() != nullptr && sdl().WasInit(SDL_INIT_AUDIO) != 0) sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform::sound
