// The saver as the desktop sees it: `mural /S` under a private X server, over
// the grey stand-in, driven through xdotool and read back from the screen.
#include <dlfcn.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/e2e.h"

namespace {

using namespace std::chrono_literals;
using e2e::kBlack;
using e2e::Rgb;

constexpr auto kShowTimeout = 15s;  // the sanitizer build starts slowly
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

class Saver : public e2e::Test {
 protected:
  explicit Saver(e2e::ScreenSize size = {}) : e2e::Test(size) {}

  // A red picture with a green top-left pixel, so that its placement shows.
  void pictureSettings(int width, int height, const std::string& file = "red.bmp",
                       const e2e::KeyValues& more = {}) {
    sandbox.writeBmp("pics/red.bmp", width, height,
                     [](int x, int y) { return x == 0 && y == 0 ? kGreen : kRed; });
    e2e::KeyValues keys = {{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                           {"GFile", file},
                           {"FileType", "Bitmap"},
                           {"ShowAll", "False"},
                           {"PwdEnabled", "0"}};
    keys.insert(keys.end(), more.begin(), more.end());
    sandbox.writeSettings(keys);
  }

  // Nothing of the stand-in shows, and the screen's corners are black.
  bool blackScreen(e2e::Rect area) const {
    const int right = area.x + area.width - 1, bottom = area.y + area.height - 1;
    return display.countPixels(e2e::kStandInGrey, area) == 0 && display.pixel(area.x, area.y) == kBlack &&
           display.pixel(right, area.y) == kBlack && display.pixel(area.x, bottom) == kBlack &&
           display.pixel(right, bottom) == kBlack;
  }
  bool blackScreen() const { return blackScreen(display.screen()); }

  bool pictureShownAt(int left, int top, int width, int height) const {
    return display.pixel(left, top) == kGreen && display.pixel(left + 1, top) == kRed &&
           display.countPixels(kRed, {left, top, width, height}) == long(width) * height - 1 &&
           display.countPixels(kRed) == long(width) * height - 1;
  }

  void parkPointerFirst() {
    display.mouseMove(display.width() - 1, display.height() - 1);
  }
};

TEST_F(Saver, ShowsThePictureCentredOnBlackAndAKeyEndsItWithoutReachingTheDesktop) {
  pictureSettings(64, 48);
  e2e::Process& mural = start({"/S"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return blackScreen() && pictureShownAt(480, 360, 64, 48); }, kShowTimeout));
  EXPECT_FALSE(display.canGrabKeyboard()) << "the saver does not hold the keyboard";
  ASSERT_TRUE(display.key("a"));
  EXPECT_EQ(mural.waitForExit(3s), 0);
  EXPECT_TRUE(standIn.keyPresses().empty());
  EXPECT_TRUE(e2e::WaitUntil([&] { return display.countPixels(e2e::kStandInGrey) > 0; }, 2s));
}

TEST_F(Saver, AParkedPointerStaysStillTheFirstMoveIsForgivenAndTheNextEndsIt) {
  parkPointerFirst();
  pictureSettings(32, 32);
  e2e::Process& mural = start({"/S"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return blackScreen() && pictureShownAt(496, 368, 32, 32); }, kShowTimeout));
  // Parking a parked pointer four times a second is no movement.
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(mural.running()) << "the saver ended with no input";

  // The move is forgiven; so is the park that brings the pointer back during
  // the grace second. Then the pointer rests in the corner again.
  ASSERT_TRUE(display.mouseMove(100, 100));
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.pointer() == e2e::Point{1023, 767}; }, 2s));
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(mural.running()) << "the first movement was not forgiven";

  ASSERT_TRUE(display.mouseMove(200, 200));
  EXPECT_EQ(mural.waitForExit(3s), 0);
}

TEST_F(Saver, AMissingPictureShowsTheNoticeForTwoSecondsThenBlackAndKeysGoNowhere) {
  pictureSettings(64, 48, "gone.bmp");
  e2e::Process& mural = start({"/S"});
  // The notice: a light grey panel in a grey box, centred over the desktop.
  const Rgb panel{224, 224, 224}, box{192, 192, 192};
  // 5265 x 1725 twips at 15 twips a pixel: 351 x 115, centred.
  const int left = (1024 - 351) / 2, top = (768 - 115) / 2;
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.pixel(left + 10, top + 80) == panel; }, kShowTimeout));
  const auto shownAt = e2e::Clock::now();
  EXPECT_EQ(display.pixel(left + 2, top + 2), box);
  EXPECT_EQ(display.pixel(left + 10, top + 10), panel);
  EXPECT_EQ(display.pixel(left - 3, top - 3), e2e::kStandInGrey);
  const long darkBlue = display.countPixels({0, 0, 128}, {left, top, 351, 115});
  EXPECT_GT(darkBlue, 0) << "no dark blue text on the panel";

  // Keys, clicks and moves while it is up neither close it nor end the saver,
  // and none of them reaches the desktop.
  display.key("a Escape Return");
  display.mouseMove(600, 400);
  display.click(1);
  ASSERT_TRUE(e2e::WaitUntil([&] { return blackScreen(); }, 5s));
  const auto closedAfter = e2e::Clock::now() - shownAt;
  EXPECT_GT(closedAfter, 1500ms) << "the notice closed early";
  EXPECT_TRUE(mural.running());
  EXPECT_EQ(display.countPixels(kRed), 0) << "a picture after the notice";
  EXPECT_TRUE(standIn.keyPresses().empty());

  display.key("b");
  EXPECT_EQ(mural.waitForExit(3s), 0);
  EXPECT_TRUE(standIn.keyPresses().empty());
}

// The notice ignores keys only while it is up: the first key after it, with
// nothing pressed before, ends the saver.
TEST_F(Saver, TheFirstKeyAfterTheMissingPictureNoticeEndsTheSaver) {
  pictureSettings(64, 48, "gone.bmp");
  e2e::Process& mural = start({"/S"});
  const int left = (1024 - 351) / 2, top = (768 - 115) / 2;
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.pixel(left + 10, top + 80) == Rgb{224, 224, 224}; }, kShowTimeout));
  ASSERT_TRUE(e2e::WaitUntil([&] { return blackScreen(); }, 5s));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(display.key("a"));
  EXPECT_EQ(mural.waitForExit(3s), 0) << "the first key after the notice was lost";
  EXPECT_TRUE(standIn.keyPresses().empty());
}

TEST_F(Saver, AllFilesModeGoesThroughTheDirectory) {
  sandbox.writeBmp("pics/a.bmp", 40, 40, kRed);
  sandbox.writeBmp("pics/b.bmp", 40, 40, kGreen);
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"FileType", "Bitmap"},
                         {"ShowAll", "True"},
                         {"SwapSpeed", "300"},
                         {"PwdEnabled", "0"}});
  e2e::Process& mural = start({"/S"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kRed) == 1600; }, kShowTimeout));
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kGreen) == 1600; }, 3s));
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kRed) == 1600; }, 3s));
  EXPECT_TRUE(blackScreen());
  display.key("x");
  EXPECT_EQ(mural.waitForExit(3s), 0);
}

// A machine without a sound card: one line says why no sound is heard, not
// the audio library's own lines with every picture. The ALSA configuration
// names a card that is not there, as on a machine with none.
TEST_F(Saver, WithoutASoundCardOneLineSaysSo) {
  sandbox.writeBmp("pics/a.bmp", 40, 40, kRed);
  sandbox.writeBmp("pics/b.bmp", 40, 40, kGreen);
  e2e::WriteFile(sandbox.makeDir("sounds") / "ding.wav", e2e::SilentWaveBytes(1));
  e2e::WriteFile(sandbox.root() / "asound.conf",
                 "pcm.!default { type hw card \"mural_no_such_card\" }\n"
                 "ctl.!default { type hw card \"mural_no_such_card\" }\n");
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"FileType", "Bitmap"},
                         {"ShowAll", "True"},
                         {"SwapSpeed", "200"},
                         {"UseSound", "True"},
                         {"SoundPath", sandbox.winPath(sandbox.driveC() / "sounds")},
                         {"SoundName", "ding.wav"},
                         {"PwdEnabled", "0"}});
  e2e::Process& mural = start(
      {"/S"}, {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CONFIG_PATH", (sandbox.root() / "asound.conf").string()}});
  // Both pictures, twice each: four sounds that cannot be played.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kRed) == 1600; }, kShowTimeout));
    ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kGreen) == 1600; }, kShowTimeout));
  }
  display.key("x");
  ASSERT_EQ(mural.waitForExit(5s), 0);
  const std::string output = mural.output();
  EXPECT_EQ(output.rfind("mural: cannot play sounds: ", 0), 0u) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

// The delay is read the C way under a locale with a decimal comma too:
// "0.6" is six tenths of a millisecond, which runs the pictures as fast as
// they come, not a delay of 0, which would show none.
TEST_F(Saver, AFractionalDelayUnderACommaLocaleStillShowsThePictures) {
  sandbox.writeBmp("pics/a.bmp", 40, 40, kRed);
  sandbox.writeBmp("pics/b.bmp", 40, 40, kGreen);
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"FileType", "Bitmap"},
                         {"ShowAll", "True"},
                         {"SwapSpeed", "0.6"},
                         {"PwdEnabled", "0"}});
  e2e::Process& mural = start({"/S"}, {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}});
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kRed) == 1600; }, kShowTimeout));
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kGreen) == 1600; }, 5s));
  display.key("x");
  EXPECT_EQ(mural.waitForExit(3s), 0);
}

// On a session without a message bus the saver starts none: the bus library
// would run dbus-launch for it, and the bus daemon that starts outlives the
// saver (and every start would wait for it).
TEST_F(Saver, StartsNoMessageBusOfItsOwn) {
  if (!std::filesystem::exists("/usr/bin/dbus-launch")) GTEST_SKIP() << "no dbus-launch: nothing could start a bus";
  pictureSettings(32, 32, "red.bmp", {{"UseOverlay", "True"}, {"OverlayText", "Hello"}});
  e2e::Process& mural = start({"/S"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kRed) > 0; }, kShowTimeout));
  display.key("x");
  EXPECT_EQ(mural.waitForExit(3s), 0);
  // dbus-launch leaves the address and the daemon's pid here.
  const std::filesystem::path buses = sandbox.home() / ".dbus" / "session-bus";
  std::vector<std::string> started;
  if (std::filesystem::exists(buses)) {
    for (const auto& entry : std::filesystem::directory_iterator(buses)) {
      started.push_back(entry.path().filename().string());
      std::ifstream file(entry.path());
      for (std::string line; std::getline(file, line);)
        if (line.rfind("DBUS_SESSION_BUS_PID=", 0) == 0) kill(std::atoi(line.c_str() + 21), SIGTERM);
    }
  }
  EXPECT_TRUE(started.empty()) << "the saver started a session bus: " << started.front();
}

// --- the first frame before the toolkit --------------------------------------

// A library held back by a preloaded library: the toolkit's display plugin
// (the saver stays at the start of its toolkit), or the program's toolkit
// part (the saver stays before it has loaded the toolkit at all).
constexpr auto kToolkitHeldBack = 3000ms;
constexpr const char* kDisplayPlugin = "qxcb";
constexpr const char* kToolkitPart = "mural-toolkit";

class EarlyFrame : public Saver {
 protected:
  // A picture of odd sizes: placed in twips, each half on its own, it starts
  // at 496,376 (not at 495,375, where halving pixels would put it).
  static constexpr int kLeft = 496, kTop = 376, kWidth = 33, kHeight = 17;

  e2e::Process& startHeldBack(const char* library = kDisplayPlugin) {
    pictureSettings(kWidth, kHeight);
    e2e::Process& mural =
        start({"/S"}, {{"LD_PRELOAD", SLOW_LIBRARY_PRELOAD},
                       {"MURAL_SLOW_LIBRARY", library},
                       {"MURAL_SLOW_LIBRARY_MS", std::to_string(kToolkitHeldBack.count())},
                       // The sanitizer build lets the preloaded library come first.
                       {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    started = e2e::Clock::now();
    return mural;
  }
  bool pictureOnBlack() const { return blackScreen() && pictureShownAt(kLeft, kTop, kWidth, kHeight); }

  e2e::Clock::time_point started;
};

TEST_F(EarlyFrame, ThePictureIsUpBeforeTheToolkitAndStaysPutWhileTheWindowTakesOver) {
  e2e::Process& mural = startHeldBack();
  ASSERT_TRUE(e2e::WaitUntil([&] { return pictureOnBlack(); }, kShowTimeout));
  ASSERT_LT(e2e::Clock::now() - started, kToolkitHeldBack) << "the picture waited for the toolkit";
  EXPECT_FALSE(display.canGrabKeyboard()) << "the picture is up but the keyboard is free";
  // Through the toolkit's start and the window's first paint the screen
  // shows the same, never black or the desktop in between.
  int looks = 0;
  while (e2e::Clock::now() - started < kToolkitHeldBack + 2s) {
    ASSERT_TRUE(pictureOnBlack()) << "the screen changed after " << looks << " looks";
    ++looks;
  }
  EXPECT_FALSE(display.canGrabKeyboard()) << "the window did not take the keyboard over";
  ASSERT_TRUE(mural.running());
  ASSERT_TRUE(display.key("a"));
  EXPECT_EQ(mural.waitForExit(3s), 0);
  EXPECT_TRUE(standIn.keyPresses().empty());
}

TEST_F(EarlyFrame, AKeyOnThePictureBeforeTheToolkitEndsTheSaverAndNeverReachesTheDesktop) {
  for (const char* library : {kDisplayPlugin, kToolkitPart}) {
    SCOPED_TRACE(library);
    e2e::Process& mural = startHeldBack(library);
    ASSERT_TRUE(e2e::WaitUntil([&] { return pictureOnBlack(); }, kShowTimeout));
    ASSERT_TRUE(display.key("a"));
    ASSERT_LT(e2e::Clock::now() - started, kToolkitHeldBack) << "the key came after the toolkit";
    EXPECT_EQ(mural.waitForExit(kToolkitHeldBack + kShowTimeout), 0);
    EXPECT_TRUE(standIn.keyPresses().empty());
  }
}

TEST_F(EarlyFrame, ThePictureIsUpBeforeAnyOfTheToolkitsLibrariesIsLoaded) {
  e2e::Process& mural = startHeldBack(kToolkitPart);
  ASSERT_TRUE(e2e::WaitUntil([&] { return pictureOnBlack(); }, kShowTimeout));
  const std::string maps = e2e::ReadFile("/proc/" + std::to_string(mural.pid()) + "/maps").value_or("");
  ASSERT_FALSE(maps.empty());
  EXPECT_EQ(maps.find("libQt6"), std::string::npos) << "the toolkit was loaded before the picture was up";
  EXPECT_FALSE(display.canGrabKeyboard()) << "the picture is up but the keyboard is free";
  // Once the rest is loaded and its window has taken over, the saver is
  // the same.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        return e2e::ReadFile("/proc/" + std::to_string(mural.pid()) + "/maps").value_or("").find("libQt6") !=
               std::string::npos;
      },
      kToolkitHeldBack + kShowTimeout));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(pictureOnBlack());
  ASSERT_TRUE(display.key("a"));
  EXPECT_EQ(mural.waitForExit(3s), 0);
  EXPECT_TRUE(standIn.keyPresses().empty());
}

// --- two monitors ------------------------------------------------------------

// Splits the X screen into two RandR monitors, side by side, the left one
// primary; false when the library or the server cannot do it.
bool SplitIntoTwoMonitors(_XDisplay* dpy, int width, int height) {
  void* lib = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  struct Monitor {  // XRRMonitorInfo
    unsigned long name;
    int primary, automatic, noutput, x, y, width, height, mwidth, mheight;
    unsigned long* outputs;
  };
  using Alloc = Monitor* (*)(_XDisplay*, int);
  using Set = void (*)(_XDisplay*, unsigned long, Monitor*);
  using Free = void (*)(Monitor*);
  using InternAtom = unsigned long (*)(_XDisplay*, const char*, int);
  using Root = unsigned long (*)(_XDisplay*);
  using Sync = int (*)(_XDisplay*, int);
  auto alloc = reinterpret_cast<Alloc>(dlsym(lib, "XRRAllocateMonitor"));
  auto set = reinterpret_cast<Set>(dlsym(lib, "XRRSetMonitor"));
  auto release = reinterpret_cast<Free>(dlsym(lib, "XRRFreeMonitors"));
  auto intern = reinterpret_cast<InternAtom>(dlsym(RTLD_DEFAULT, "XInternAtom"));
  auto root = reinterpret_cast<Root>(dlsym(RTLD_DEFAULT, "XDefaultRootWindow"));
  auto sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
  if (!alloc || !set || !release || !intern || !root || !sync) return false;
  for (int i = 0; i < 2; ++i) {
    Monitor* m = alloc(dpy, 0);
    if (!m) return false;
    m->name = intern(dpy, i == 0 ? "MURAL-LEFT" : "MURAL-RIGHT", 0);
    m->primary = i == 0;
    m->x = i * width / 2;
    m->y = 0;
    m->width = width / 2;
    m->height = height;
    m->mwidth = width / 2 * 254 / 960;  // 96 DPI
    m->mheight = height * 254 / 960;
    set(dpy, root(dpy), m);
    release(m);
  }
  sync(dpy, 0);
  return true;
}

class TwoMonitors : public Saver {
 protected:
  TwoMonitors() : Saver(e2e::ScreenSize{2048, 768}) {}
};

TEST_F(TwoMonitors, TheOtherMonitorIsCoveredAndInputOverItCounts) {
  if (!SplitIntoTwoMonitors(display.connection(), 2048, 768)) GTEST_SKIP() << "no RandR monitors here";
  display.mouseMove(1023, 767);  // the primary monitor's corner: the parks do not move it
  pictureSettings(64, 48);
  e2e::Process& mural = start({"/S"});
  const e2e::Rect left{0, 0, 1024, 768}, right{1024, 0, 1024, 768};
  ASSERT_TRUE(e2e::WaitUntil([&] { return blackScreen(left) && blackScreen(right); }, kShowTimeout));
  EXPECT_TRUE(pictureShownAt(480, 360, 64, 48)) << "the picture is not centred on the primary monitor";
  std::this_thread::sleep_for(1000ms);
  ASSERT_TRUE(mural.running());
  // Over the other monitor: the first move is forgiven, the next one ends it.
  display.mouseMove(1500, 300);
  std::this_thread::sleep_for(1500ms);
  display.mouseMove(1600, 400);
  EXPECT_EQ(mural.waitForExit(3s), 0);
}

}  // namespace
