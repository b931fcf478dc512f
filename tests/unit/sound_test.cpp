// Sound playback, heard through SDL's disk audio driver: it writes every
// sample the device plays to a file, in the format the device was opened
// with (a wave file's own format, or the default tone's).
#include "platform/sound/player.h"
#include "platform/sound/sound.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::SND_NODEFAULT;
using platform::SND_SYNC;
using platform::sound::PlayHostWave;

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// A PCM wave file: RIFF header, a 16-byte fmt chunk and the data chunk.
Bytes MakeWave(uint32_t rate, uint16_t channels, uint16_t bits, const Bytes& samples) {
  const uint16_t blockAlign = uint16_t(channels * bits / 8);
  Bytes out;
  PutTag(out, "RIFF");
  Put32(out, uint32_t(36 + samples.size()));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, rate * blockAlign);
  Put16(out, blockAlign);
  Put16(out, bits);
  PutTag(out, "data");
  Put32(out, uint32_t(samples.size()));
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

// Samples that cannot be mistaken for silence or for the default tone.
Bytes MakeSamples(uint16_t channels, uint16_t bits, int frames) {
  Bytes out;
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) {
        out.push_back(uint8_t(1 + (i * 7 + c * 50) % 250));
      } else {
        Put16(out, uint16_t(int16_t((i * 613 + c * 211) % 30000 - 15000)));
      }
    }
  }
  return out;
}

// Offsets within a valid wave file, used to damage its header.
constexpr std::size_t kFmtChunkSize = 16, kFormatTag = 20, kChannels = 22, kBits = 34,
                      kHeaderBytes = 44;

void Poke16(Bytes& b, std::size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mural-sound-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    played_ = dir_ / "played.raw";
    UseDriver("disk");
  }
  void TearDown() override {
    platform::sound::ShutDownAudio();
    unsetenv("MURAL_DRIVE_C");
    fs::remove_all(dir_);
  }

  // The next sound brings the audio up afresh with this driver.
  void UseDriver(const char* name) {
    platform::sound::ShutDownAudio();
    setenv("SDL_AUDIODRIVER", name, 1);
    setenv("SDL_DISKAUDIOFILE", played_.c_str(), 1);
    // One buffer a millisecond: far quicker than real time, while 0 would let
    // the writer spin and fill the disk during the final drain.
    setenv("SDL_DISKAUDIODELAY", "1", 1);
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               std::streamsize(bytes.size()));
    return path.string();
  }

  Bytes Played() const {
    std::ifstream in(played_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  static bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
  }

  // What was played is the default tone: one burst of a soft 880 Hz sine,
  // a quarter second long, between silence.
  void ExpectDefaultTone() const {
    const Bytes raw = Played();
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    const auto first = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; });
    ASSERT_NE(first, samples.end()) << "nothing but silence was played";
    const auto last = std::find_if(samples.rbegin(), samples.rend(), [](int16_t s) { return s != 0; }).base();
    const double seconds = double(last - first) / platform::sound::kDefaultToneRate;
    EXPECT_NEAR(seconds, platform::sound::kDefaultToneMilliseconds / 1000.0, 0.005);
    int crossings = 0, peak = 0;
    for (auto it = first; it != last; ++it) {
      peak = std::max(peak, std::abs(int(*it)));
      if (it + 1 != last && (*it < 0) != (*(it + 1) < 0)) ++crossings;
    }
    EXPECT_NEAR(crossings / seconds / 2, platform::sound::kDefaultToneFrequency, 10);
    EXPECT_GT(peak, 2000);
    EXPECT_LT(peak, 16384) << "the default tone should be soft";
  }

  fs::path dir_;
  fs::path played_;
};

struct WaveKind {
  uint32_t rate;
  uint16_t channels;
  uint16_t bits;
};

TEST_F(SoundTest, WaveFilePlaysItsOwnSamples) {
  for (const WaveKind kind : {WaveKind{11025, 1, 16}, WaveKind{22050, 2, 8}, WaveKind{44100, 2, 16}}) {
    SCOPED_TRACE(testing::Message() << kind.rate << " Hz, " << kind.channels << " ch, " << kind.bits << " bit");
    const Bytes samples = MakeSamples(kind.channels, kind.bits, 1500);
    const std::string path = Write("sound.wav", MakeWave(kind.rate, kind.channels, kind.bits, samples));
    EXPECT_TRUE(PlayHostWave(path, SND_SYNC));
    EXPECT_TRUE(Contains(Played(), samples)) << "the wave's samples were not played whole and in order";
  }
}

TEST_F(SoundTest, LongWavePlaysWithoutGaps) {
  // Longer than the queue is kept ahead of the device, so it is fed in pieces.
  // The disk device takes a buffer (1024 frames, 128 ms of this wave) every
  // 20 ms: six times real time, quick enough for a test, while what is
  // queued ahead still lasts longer than a busy machine keeps the player
  // from topping it up (at one buffer a millisecond it ran dry in 16 ms,
  // and the silence it then wrote was taken for a gap).
  setenv("SDL_DISKAUDIODELAY", "20", 1);
  const Bytes samples = MakeSamples(1, 16, 8000 * 5);
  const std::string path = Write("long.wav", MakeWave(8000, 1, 16, samples));
  EXPECT_TRUE(PlayHostWave(path, SND_SYNC));
  EXPECT_TRUE(Contains(Played(), samples));
}

TEST_F(SoundTest, SndPlaySoundFindsTheWindowsStylePath) {
  setenv("MURAL_DRIVE_C", dir_.c_str(), 1);
  fs::create_directory(dir_ / "sounds");
  const Bytes samples = MakeSamples(1, 16, 800);
  Write("sounds/chime.wav", MakeWave(11025, 1, 16, samples));
  // Names match ignoring letter case, as on the system the paths come from.
  EXPECT_EQ(platform::sndPlaySound("C:\\SOUNDS\\Chime.WAV", SND_SYNC), 1);
  EXPECT_TRUE(Contains(Played(), samples));
  // A lone backslash is what an empty sound directory and name join to, and
  // another drive is out of reach: both play the default tone.
  for (const char* path : {"\\", "D:\\sounds\\chime.wav"}) {
    SCOPED_TRACE(path);
    fs::remove(played_);
    EXPECT_EQ(platform::sndPlaySound(path, SND_SYNC), 0);
    ExpectDefaultTone();
  }
}

TEST_F(SoundTest, UnplayableFilePlaysTheDefaultTone) {
  const Bytes good = MakeWave(11025, 1, 16, MakeSamples(1, 16, 500));
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"empty file", {}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
      {"header cut short", Bytes(good.begin(), good.begin() + 30)},
      {"RIFF but not WAVE", good},
      {"no channels", good},
      {"no bits per sample", good},
      {"unknown encoding", good},
      {"fmt chunk larger than the file", good},
  };
  std::memcpy(cases[3].bytes.data() + 8, "AVI ", 4);
  Poke16(cases[4].bytes, kChannels, 0);
  Poke16(cases[5].bytes, kBits, 0);
  Poke16(cases[6].bytes, kFormatTag, 0x1234);
  cases[7].bytes[kFmtChunkSize + 3] = 0x7F;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(played_);
    EXPECT_FALSE(PlayHostWave(Write("bad.wav", c.bytes), SND_SYNC));
    ExpectDefaultTone();
  }
}

TEST_F(SoundTest, FileThatCannotBeReadPlaysTheDefaultTone) {
  // Over the size cap: a sparse file, so that the test writes nothing much.
  const std::string huge = Write("huge.wav", MakeWave(11025, 1, 16, MakeSamples(1, 16, 100)));
  fs::resize_file(huge, platform::sound::kMaxWaveFileBytes + 1);
  const std::string fifo = (dir_ / "fifo.wav").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    const char* what;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"missing file", (dir_ / "missing.wav").string()},
      {"a path that names nothing", std::nullopt},
      {"a directory", dir_.string()},
      {"a FIFO with no writer", fifo},
      {"larger than the cap", huge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(played_);
    EXPECT_FALSE(PlayHostWave(c.path, SND_SYNC));
    ExpectDefaultTone();
  }
}

TEST_F(SoundTest, NoDefaultPlaysNothingForAnUnplayableFile) {
  EXPECT_FALSE(PlayHostWave((dir_ / "missing.wav").string(), SND_NODEFAULT));
  EXPECT_FALSE(fs::exists(played_)) << "a device was opened";
}

TEST_F(SoundTest, EveryTruncationOfTheHeaderIsRefusedSafely) {
  const Bytes good = MakeWave(11025, 1, 16, MakeSamples(1, 16, 200));
  for (std::size_t length = 0; length < kHeaderBytes; ++length) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(PlayHostWave(Write("cut.wav", Bytes(good.begin(), good.begin() + length)), SND_NODEFAULT));
  }
  EXPECT_FALSE(fs::exists(played_));
}

TEST_F(SoundTest, WithoutAnAudioDeviceNothingBreaks) {
  const std::string wave = Write("sound.wav", MakeWave(11025, 1, 16, MakeSamples(1, 16, 200)));
  // An audio driver that does not exist: SDL's audio cannot start at all.
  UseDriver("no-such-driver");
  EXPECT_FALSE(PlayHostWave(wave, SND_SYNC));
  EXPECT_FALSE(PlayHostWave((dir_ / "missing.wav").string(), SND_SYNC));
  // The dummy driver takes the samples and plays them nowhere.
  UseDriver("dummy");
  EXPECT_TRUE(PlayHostWave(wave, SND_SYNC));
  EXPECT_FALSE(PlayHostWave((dir_ / "missing.wav").string(), SND_SYNC));
  EXPECT_FALSE(fs::exists(played_));
}

}  // namespace
