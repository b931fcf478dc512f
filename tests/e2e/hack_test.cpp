// MURAL as a hack of the desktop's own screen saver: `mural -window-id ID`,
// `mural -root` and XSCREENSAVER_WINDOW draw into a window of the host's,
// here a window of the test's own over the grey stand-in.
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "tests/support/e2e.h"

namespace {

using namespace std::chrono_literals;
using e2e::kBlack;
using e2e::Rect;
using e2e::Rgb;

constexpr auto kShowTimeout = 15s;  // the sanitizer build starts slowly
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kHostBlue{0, 0, 90};  // the host window's own background

std::string Hex(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

class Hack : public e2e::Test {
 protected:
  // A red picture with a green top-left pixel, so that its placement shows.
  void pictureSettings(int width, int height, const e2e::KeyValues& more = {}) {
    sandbox.writeBmp("pics/red.bmp", width, height,
                     [](int x, int y) { return x == 0 && y == 0 ? kGreen : kRed; });
    e2e::KeyValues keys = {{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                           {"GFile", "red.bmp"},
                           {"FileType", "Bitmap"},
                           {"ShowAll", "False"},
                           {"PwdEnabled", "0"}};
    keys.insert(keys.end(), more.begin(), more.end());
    sandbox.writeSettings(keys);
  }

  // The picture at (left, top) inside the host window and nowhere else; the
  // rest of the host window black, the stand-in untouched around it.
  bool pictureInHostAt(const e2e::HostWindow& host, int left, int top, int width, int height) const {
    const Rect g = host.geometry();
    const int x = g.x + left, y = g.y + top;
    return display.pixel(x, y) == kGreen && display.pixel(x + 1, y) == kRed &&
           display.countPixels(kRed, {x, y, width, height}) == long(width) * height - 1 &&
           display.countPixels(kRed) == long(width) * height - 1 && blackAround(host);
  }

  bool blackAround(const e2e::HostWindow& host) const {
    const Rect g = host.geometry();
    return display.countPixels(kHostBlue, g) == 0 && display.pixel(g.x, g.y) == kBlack &&
           display.pixel(g.x + g.width - 1, g.y + g.height - 1) == kBlack && standInAround(host);
  }

  // Nothing drawn outside the host window.
  bool standInAround(const e2e::HostWindow& host) const {
    const Rect g = host.geometry();
    return display.pixel(g.x - 1, g.y - 1) == e2e::kStandInGrey &&
           display.pixel(g.x + g.width, g.y + g.height) == e2e::kStandInGrey;
  }

  // The ids of the mapped top-level windows.
  std::vector<unsigned long> topLevels() const {
    std::vector<unsigned long> ids;
    for (const auto& w : display.windows()) ids.push_back(w.id);
    return ids;
  }
};

// The ways a host names its window.
struct Naming {
  const char* name;
  std::vector<std::string> (*args)(unsigned long id);
  bool viaEnvironment;  // XSCREENSAVER_WINDOW holds the id
};

const Naming kNamings[] = {
    {"WindowIdDecimal", [](unsigned long id) { return std::vector<std::string>{"-window-id", std::to_string(id)}; }, false},
    {"WindowIdHex", [](unsigned long id) { return std::vector<std::string>{"--window-id", Hex(id)}; }, false},
    {"RootWithEnvironment", [](unsigned long) { return std::vector<std::string>{"-root"}; }, true},
    {"NoArgumentWithEnvironment", [](unsigned long) { return std::vector<std::string>{}; }, true},
    // XScreenSaver's settings program starts its preview this way: the
    // window named wins over -root, wherever it stands.
    {"RootThenWindowId",
     [](unsigned long id) { return std::vector<std::string>{"--root", "--window-id", Hex(id)}; }, false},
    {"WindowIdThenRoot",
     [](unsigned long id) { return std::vector<std::string>{"-window-id", std::to_string(id), "-root"}; }, false},
};

class HackNaming : public Hack, public ::testing::WithParamInterface<Naming> {
 protected:
  // The picture centred in a window of the test's own; MURAL makes no
  // window of its own, takes no grab, leaves the pointer alone, is ended by
  // no input, ends on SIGTERM and leaves the settings file as it was.
  void drawsIntoTheWindow(const Naming& naming) {
    pictureSettings(64, 48);
    const std::string settingsBefore = *sandbox.readSettingsRaw();
    e2e::HostWindow host(display, {100, 80, 400, 300}, kHostBlue);
    const auto windowsBefore = topLevels();
    display.mouseMove(300, 250);  // over the host window

    std::map<std::string, std::string> env;
    if (naming.viaEnvironment) env["XSCREENSAVER_WINDOW"] = Hex(host.window());
    e2e::Process& mural = start(naming.args(host.window()), env);
    // 400 x 300 at 15 twips a pixel; each half taken on its own: 200 - 32, 150 - 24.
    ASSERT_TRUE(e2e::WaitUntil([&] { return pictureInHostAt(host, 168, 126, 64, 48); }, kShowTimeout));

    EXPECT_EQ(topLevels(), windowsBefore) << "a top-level window of its own";
    EXPECT_TRUE(display.canGrabKeyboard()) << "it holds the keyboard";
    EXPECT_TRUE(standIn.hasFocus()) << "it took the focus";
    // Input is the host's business: the pointer stays where it is, and
    // neither a key nor a move ends the hack.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(display.pointer(), (e2e::Point{300, 250})) << "the pointer was parked";
    display.key("a");
    display.mouseMove(200, 200);
    display.mouseMove(320, 260);
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(mural.running()) << "input ended the hack";
    EXPECT_EQ(standIn.keyPresses(), std::vector<std::string>{"a"}) << "the key went elsewhere";

    mural.signal(SIGTERM);
    EXPECT_TRUE(mural.waitForExit(1s).has_value()) << "still running a second after SIGTERM";
    EXPECT_EQ(sandbox.readSettingsRaw(), settingsBefore);
  }
};

TEST_P(HackNaming, DrawsThePictureCentredInTheWindowTakesNothingAndEndsOnSigterm) {
  drawsIntoTheWindow(GetParam());
}

TEST_P(HackNaming, UnderAWindowManagerToo) {
  useWindowManager();
  drawsIntoTheWindow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ways, HackNaming, ::testing::ValuesIn(kNamings),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's thread waits while a sound plays; SIGTERM ends it all the same.
TEST_F(Hack, SigtermEndsItWhileASoundPlays) {
  e2e::WriteFile(sandbox.makeDir("sounds") / "long.wav", e2e::SilentWaveBytes(30));
  pictureSettings(64, 48, {{"UseSound", "True"},
                           {"SoundPath", sandbox.winPath(sandbox.driveC() / "sounds")},
                           {"SoundName", "long.wav"}});
  e2e::HostWindow host(display, {100, 80, 400, 300}, kHostBlue);
  e2e::Process& mural = start({"-window-id", std::to_string(host.window())});
  std::this_thread::sleep_for(2s);  // loaded, and into the sound
  ASSERT_TRUE(mural.running());
  mural.signal(SIGTERM);
  EXPECT_TRUE(mural.waitForExit(1s).has_value()) << "still running a second after SIGTERM";
}

TEST_F(Hack, FollowsTheWindowsSizeAndEndsWhenTheWindowGoes) {
  pictureSettings(64, 48);
  e2e::HostWindow host(display, {100, 80, 400, 300}, kHostBlue);
  e2e::Process& mural = start({"-window-id", std::to_string(host.window())});
  ASSERT_TRUE(e2e::WaitUntil([&] { return pictureInHostAt(host, 168, 126, 64, 48); }, kShowTimeout));

  host.resize(600, 200);
  EXPECT_TRUE(e2e::WaitUntil([&] { return pictureInHostAt(host, 268, 76, 64, 48); }, 5s))
      << "the picture did not follow the window";

  host.destroy();
  EXPECT_TRUE(mural.waitForExit(5s).has_value()) << "still running without its window";
}

// The host's window goes with the host, however the host ended (here a
// preview program killed outright, as a settings program can be): the hack
// ends within a second instead of drawing on with nothing to draw into.
TEST_F(Hack, EndsWithinASecondOfItsHostBeingKilled) {
  pictureSettings(64, 48);
  e2e::ProcessOptions xev;
  xev.executable = "stdbuf";  // xev's lines reach the file as they are printed
  xev.args = {"-oL", "xev", "-bw", "0", "-geometry", "400x300+100+80"};
  xev.environment = sandbox.environment(display);
  xev.outputFile = sandbox.root() / "xev.txt";
  e2e::Process preview(xev);
  // xev prints "Outer window is 0x..., inner window is 0x..." once its window is up.
  unsigned long window = 0;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        const std::string out = preview.output();
        const std::size_t at = out.find("Outer window is 0x");
        if (at == std::string::npos) return false;
        window = std::stoul(out.substr(at + 16), nullptr, 16);
        return true;
      },
      10s))
      << preview.output();
  e2e::Process& mural = start({"--root", "--window-id", Hex(window)});
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.pixel(100 + 168, 80 + 126) == kGreen; }, kShowTimeout))
      << "no picture in the host's window";
  preview.signal(SIGKILL);
  EXPECT_TRUE(mural.waitForExit(1s).has_value()) << "still running a second after its host was killed";
  EXPECT_EQ(display.countPixels(kRed), 0) << "the picture stayed on the screen";
}

// A window shrunk below the picture: the picture, a red field in a green
// frame, is scaled down to fit, frame and all, not cut to its middle.
TEST_F(Hack, AWindowShrunkBelowThePictureScalesItDown) {
  sandbox.writeBmp("pics/framed.bmp", 64, 48, [](int x, int y) {
    return x < 4 || y < 4 || x >= 60 || y >= 44 ? kGreen : kRed;
  });
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")}, {"GFile", "framed.bmp"}});
  e2e::HostWindow host(display, {100, 80, 400, 300}, kHostBlue);
  start({"-window-id", std::to_string(host.window())});
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.pixel(100 + 168, 80 + 126) == kGreen; }, kShowTimeout));
  host.resize(32, 24);
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        return display.pixel(100, 80 + 12) == kGreen && display.pixel(100 + 31, 80 + 12) == kGreen &&
               display.pixel(100 + 16, 80 + 12) == kRed && standInAround(host);
      },
      5s));
}

// The host's settings preview: a picture larger than the window is scaled
// down to fit it, frame and all; a smaller one keeps its size. The picture
// is a red field in an 8-pixel green frame, so that a picture cut to its
// middle shows no frame.
struct Preview {
  const char* name;
  int pictureWidth, pictureHeight;
  Rect shown;  // inside the 200 x 150 window
};

class HackPreview : public Hack, public ::testing::WithParamInterface<Preview> {};

TEST_P(HackPreview, PictureFitsTheSmallWindow) {
  const Preview& p = GetParam();
  sandbox.writeBmp("pics/framed.bmp", p.pictureWidth, p.pictureHeight, [&](int x, int y) {
    return x < 8 || y < 8 || x >= p.pictureWidth - 8 || y >= p.pictureHeight - 8 ? kGreen : kRed;
  });
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"GFile", "framed.bmp"},
                         {"ShowAll", "False"}});
  e2e::HostWindow host(display, {300, 200, 200, 150}, kHostBlue);
  start({"-window-id", Hex(host.window())});
  const Rect s{300 + p.shown.x, 200 + p.shown.y, p.shown.width, p.shown.height};
  const int middleY = s.y + s.height / 2;
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        return display.pixel(s.x, middleY) == kGreen && display.pixel(s.x + s.width - 1, middleY) == kGreen &&
               display.pixel(s.x + s.width / 2, middleY) == kRed &&
               display.countPixels(kBlack, host.geometry()) == 200 * 150 - long(s.width) * s.height &&
               display.countPixels(kBlack, s) == 0 && standInAround(host);
      },
      kShowTimeout));
}

const Preview kPreviews[] = {
    {"LargerPictureScaledDown", 400, 300, {0, 0, 200, 150}},
    {"WiderPictureKeepsItsProportions", 800, 200, {0, 50, 200, 50}},
    {"SmallerPictureAtItsOwnSize", 64, 48, {68, 51, 64, 48}},
};

INSTANTIATE_TEST_SUITE_P(Pictures, HackPreview, ::testing::ValuesIn(kPreviews),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hack, AllFilesModeGoesThroughTheDirectoryInTheWindow) {
  sandbox.writeBmp("pics/a.bmp", 40, 40, kRed);
  sandbox.writeBmp("pics/b.bmp", 40, 40, kGreen);
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"FileType", "Bitmap"},
                         {"ShowAll", "True"},
                         {"SwapSpeed", "300"}});
  e2e::HostWindow host(display, {100, 80, 400, 300}, kHostBlue);
  start({"-window-id", std::to_string(host.window())});
  const Rect picture{100 + 180, 80 + 130, 40, 40};
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kRed, picture) == 1600; }, kShowTimeout));
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kGreen, picture) == 1600; }, 3s));
  EXPECT_TRUE(blackAround(host));
}

// A host runs one hack in each monitor's window: they are no second copy.
TEST_F(Hack, TwoWindowsTwoHacks) {
  pictureSettings(64, 48);
  e2e::HostWindow left(display, {0, 0, 400, 300}, kHostBlue);
  e2e::HostWindow right(display, {500, 300, 400, 300}, kHostBlue);
  e2e::Process& first = start({"-window-id", std::to_string(left.window())});
  e2e::Process& second = start({"-window-id", std::to_string(right.window())});
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        return display.countPixels(kRed) == 2 * (64 * 48 - 1) && display.pixel(168, 126) == kGreen &&
               display.pixel(500 + 168, 300 + 126) == kGreen;
      },
      kShowTimeout));
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(second.running());
}

TEST_F(Hack, AMissingPictureShowsTheNoticeInTheWindowThenBlack) {
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.makeDir("pics"))}, {"GFile", "gone.bmp"}});
  e2e::HostWindow host(display, {100, 80, 400, 300}, kHostBlue);
  const auto windowsBefore = topLevels();
  start({"-window-id", std::to_string(host.window())});
  const Rgb panel{224, 224, 224};
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(panel, host.geometry()) > 10000; }, kShowTimeout))
      << "no notice in the window";
  EXPECT_EQ(display.countPixels(panel), display.countPixels(panel, host.geometry())) << "a notice outside it";
  EXPECT_EQ(topLevels(), windowsBefore) << "the notice is a top-level window";
  EXPECT_TRUE(e2e::WaitUntil([&] { return display.countPixels(panel) == 0 && blackAround(host); }, 5s));
}

TEST_F(Hack, TheOverlayTextLiesOverThePictureInTheWindow) {
  sandbox.writeBmp("pics/red.bmp", 200, 100, kRed);
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"GFile", "red.bmp"},
                         {"UseOverlay", "True"},
                         {"OverlayText", "HELLO"},
                         {"OverlayColor", "16776960"}});  // cyan
  e2e::HostWindow host(display, {100, 80, 400, 300}, kHostBlue);
  start({"-window-id", std::to_string(host.window())});
  const Rect picture{100 + 100, 80 + 100, 200, 100};
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        const long cyan = display.countPixels({0, 255, 255}, picture);
        return cyan > 20 && display.countPixels({0, 255, 255}) == cyan &&
               display.countPixels(kRed, picture) + cyan <= 200 * 100 && blackAround(host);
      },
      kShowTimeout));
}

// A variable left over in the environment does not turn the locking saver
// into a picture in someone else's window.
TEST_F(Hack, AnExplicitSaverArgumentIgnoresTheEnvironmentsWindow) {
  pictureSettings(64, 48);
  e2e::HostWindow host(display, {100, 80, 400, 300}, kHostBlue);
  e2e::Process& mural = start({"/S"}, {{"XSCREENSAVER_WINDOW", Hex(host.window())}});
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return display.pixel(480, 360) == kGreen && display.countPixels(kHostBlue) == 0; },
      kShowTimeout));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !display.canGrabKeyboard(); }, 2s)) << "no keyboard grab";
  display.key("a");
  EXPECT_EQ(mural.waitForExit(3s), 0);
}

// -root with no saver's window: the desktop's background, beneath every
// other window.
TEST_F(Hack, RootAloneDrawsBeneathEveryWindow) {
  pictureSettings(64, 48);
  e2e::Process& mural = start({"-root"}, {{"XSCREENSAVER_WINDOW", ""}});
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        const auto windows = display.windows();
        return !windows.empty() && windows.front().pid == mural.pid();
      },
      kShowTimeout))
      << "no window of its own at the bottom";
  EXPECT_EQ(display.windows().front().geometry, display.screen());
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(display.windows().front().pid, mural.pid()) << "it rose";
  EXPECT_EQ(display.countPixels(e2e::kStandInGrey), 1024L * 768) << "it drew over the desktop";
  EXPECT_TRUE(display.canGrabKeyboard());
  mural.signal(SIGTERM);
  EXPECT_TRUE(mural.waitForExit(1s).has_value());
}

TEST_F(Hack, AWindowThatIsNotThereIsReportedAndNothingShows) {
  pictureSettings(64, 48);
  const auto windowsBefore = topLevels();
  for (const std::string& id : {std::string("0x1fffff0"), std::string("seven"), std::string()}) {
    e2e::Process& mural = start({"-window-id", id});
    EXPECT_EQ(mural.waitForExit(10s), 1) << id << ": a failure reported as success";
    EXPECT_NE(mural.output().find("mural:"), std::string::npos) << "no word of what went wrong: " << id;
    EXPECT_EQ(topLevels(), windowsBefore);
    EXPECT_EQ(display.countPixels(kRed), 0);
  }
}

// --- the real XScreenSaver daemon ----------------------------------------------

// XScreenSaver launches no hack as root: run as root, the test hands the
// sandbox to "nobody" and starts the daemon as that user, with a copy of the
// program in the sandbox (the build may lie where nobody may not enter, a
// clone in root's home or in a private temporary folder).
void HandOver(const std::filesystem::path& dir, uid_t uid, gid_t gid) {
  if (chown(dir.c_str(), uid, gid) != 0) throw std::runtime_error("chown " + dir.string());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (lchown(entry.path().c_str(), uid, gid) != 0) throw std::runtime_error("chown " + entry.path().string());
}

// The first folder above `dir` that users other than its owner and group
// may not pass through; empty when there is none.
std::filesystem::path FolderOthersCannotEnter(const std::filesystem::path& dir) {
  for (std::filesystem::path p = dir.parent_path(); !p.empty(); p = p.parent_path()) {
    if ((std::filesystem::status(p).permissions() & std::filesystem::perms::others_exec) ==
        std::filesystem::perms::none)
      return p;
    if (p == p.root_path()) break;
  }
  return {};
}

TEST_F(Hack, XScreenSaverRunsItAsItsOnlyHack) {
  if (e2e::RunCommand({"sh", "-c", "command -v xscreensaver && command -v xscreensaver-command"}) != 0)
    GTEST_SKIP() << "xscreensaver is not installed";
  const bool asNobody = getuid() == 0;
  if (asNobody) {
    const std::filesystem::path closed = FolderOthersCannotEnter(sandbox.root());
    if (!closed.empty())
      GTEST_SKIP() << "the daemon runs as nobody, who cannot enter " << closed
                   << ": set TMPDIR to a folder others may enter";
  }
  pictureSettings(64, 48);
  // "mural" on the daemon's PATH, and a preferences file with it as the one hack.
  const std::filesystem::path bin = sandbox.root() / "bin";
  std::filesystem::create_directories(bin);
  if (asNobody)
    e2e::CopyProgram(bin);
  else
    std::filesystem::create_symlink(MURAL_EXE, bin / "mural");
  e2e::WriteFile(sandbox.home() / ".xscreensaver",
                 "mode: one\nselected: 0\nlock: False\nsplash: False\nfade: False\nunfade: False\n"
                 "timeout: 0:30:00\nprograms: mural -root \\n\n");
  auto env = sandbox.environment(display);
  env["PATH"] = bin.string() + ":" + std::getenv("PATH");
  e2e::ProcessOptions daemon;
  daemon.executable = "xscreensaver";
  daemon.args = {"-no-splash", "-verbose"};
  if (asNobody) {
    HandOver(sandbox.root(), 65534, 65534);
    daemon.executable = "setpriv";
    daemon.args = {"--reuid=65534", "--regid=65534", "--clear-groups", "xscreensaver", "-no-splash", "-verbose"};
  }
  daemon.environment = env;
  daemon.workingDir = sandbox.driveC();  // the hack starts where the daemon runs
  daemon.outputFile = sandbox.root() / "xscreensaver.log";
  e2e::Process xscreensaver(daemon);

  // The daemon takes a moment to start listening.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return e2e::RunCommand({"xscreensaver-command", "-activate"}, env, 5s) == 0; }, 15s))
      << xscreensaver.output();
  const bool shown = e2e::WaitUntil(
      [&] {
        return display.pixel(480, 360) == kGreen && display.countPixels(kRed) == 64 * 48 - 1 &&
               display.countPixels(kRed, {480, 360, 64, 48}) == 64 * 48 - 1 &&
               display.countPixels(e2e::kStandInGrey) == 0;
      },
      kShowTimeout);
  EXPECT_TRUE(shown) << xscreensaver.output();
}

}  // namespace
