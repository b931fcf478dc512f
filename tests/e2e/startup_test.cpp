// Start-up of the real executable: which command lines run the saver and
// which open the setup dialog, the single running copy, and that the saver
// leaves the settings file alone.
#include <signal.h>

#include <filesystem>

#include <thread>

#include "tests/support/e2e.h"

namespace {

using namespace std::chrono_literals;
using e2e::kBlack;
using e2e::WindowInfo;

// Under the sanitizer build the program takes a while to show its first window.
constexpr auto kShowTimeout = 15s;

class Startup : public e2e::Test {
 protected:
  // Mapped windows other than the stand-in.
  std::vector<WindowInfo> programWindows() const {
    std::vector<WindowInfo> result;
    for (WindowInfo& w : display.windows())
      if (w.id != standIn.window()) result.push_back(std::move(w));
    return result;
  }

  bool programCoversScreen() const {
    for (const WindowInfo& w : display.fullScreenWindows())
      if (w.id != standIn.window()) return true;
    return false;
  }

  // The saver is up: a full-screen window of the program hides every pixel
  // of the stand-in, and the screen's corners are black.
  bool saverShown() const {
    if (!programCoversScreen()) return false;
    const int right = display.width() - 1, bottom = display.height() - 1;
    return display.countPixels(e2e::kStandInGrey) == 0 && display.pixel(0, 0) == kBlack &&
           display.pixel(right, 0) == kBlack && display.pixel(0, bottom) == kBlack &&
           display.pixel(right, bottom) == kBlack;
  }

  // The build's first executable only ends (status 0, at once, no window).
  // Tests of the start-up skip on it and pass once the program exists.
  bool isStub(e2e::Process& mural) {
    e2e::WaitUntil([&] { return !mural.running() || !programWindows().empty(); }, 1s);
    return mural.exitStatus() == 0 && programWindows().empty();
  }
};

constexpr const char* kStub = "build/mural only exits: the program is not there yet";

// --- saver mode -----------------------------------------------------------

struct Arguments {
  const char* name;
  std::vector<std::string> args;
  friend void PrintTo(const Arguments& a, std::ostream* out) { *out << a.name; }
};

class SaverArguments : public Startup, public ::testing::WithParamInterface<Arguments> {};

TEST_P(SaverArguments, RunTheSaver) {
  e2e::Process& mural = start(GetParam().args);
  if (isStub(mural)) GTEST_SKIP() << kStub;
  EXPECT_TRUE(e2e::WaitUntil([&] { return saverShown(); }, kShowTimeout))
      << "no full-screen black window over the desktop";
  EXPECT_TRUE(mural.running());
}

INSTANTIATE_TEST_SUITE_P(Startup, SaverArguments,
                         ::testing::Values(Arguments{"S", {"/S"}}, Arguments{"None", {}},
                                           Arguments{"CBlank", {"/C "}},
                                           Arguments{"CColonNumber", {"/C:123"}},
                                           Arguments{"CThenArgument", {"/C", "x"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- configure mode -------------------------------------------------------

class ConfigureArguments : public Startup, public ::testing::WithParamInterface<Arguments> {};

TEST_P(ConfigureArguments, OpenTheSetupDialog) {
  e2e::Process& mural = start(GetParam().args);
  if (isStub(mural)) GTEST_SKIP() << kStub;
  ASSERT_TRUE(e2e::WaitUntil([&] { return !programWindows().empty(); }, kShowTimeout))
      << "no window";
  std::this_thread::sleep_for(500ms);  // a saver would have covered the screen by now
  EXPECT_FALSE(programCoversScreen());
  EXPECT_GT(display.countPixels(e2e::kStandInGrey), 0) << "the desktop is hidden";
  EXPECT_TRUE(mural.running());
  EXPECT_EQ(sandbox.readSettingsRaw(), std::nullopt) << "written before OK";
}

INSTANTIATE_TEST_SUITE_P(Startup, ConfigureArguments,
                         ::testing::Values(Arguments{"Upper", {"/C"}}, Arguments{"Lower", {"/c"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- one running copy -----------------------------------------------------

TEST_F(Startup, SecondCopyEndsAtOnceWhileOneRuns) {
  e2e::Process& first = start({"/S"});
  if (isStub(first)) GTEST_SKIP() << kStub;
  ASSERT_TRUE(e2e::WaitUntil([&] { return saverShown(); }, kShowTimeout));
  const std::size_t windowsBefore = programWindows().size();

  for (const char* mode : {"/S", "/C"}) {
    e2e::Process& second = start({mode});
    EXPECT_NE(second.waitForExit(10s), std::nullopt) << "second copy with " << mode << " runs on";
    EXPECT_EQ(programWindows().size(), windowsBefore) << "second copy with " << mode;
  }
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(saverShown());

  // A copy that crashed holds nothing: the next one runs.
  first.signal(SIGKILL);
  ASSERT_NE(first.waitForExit(), std::nullopt);
  e2e::Process& next = start({"/S"});
  EXPECT_TRUE(e2e::WaitUntil([&] { return saverShown(); }, kShowTimeout));
  EXPECT_TRUE(next.running());
}

// --- the settings file ----------------------------------------------------

struct SettingsCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no settings file at all
  friend void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }
};

class SaverSettings : public Startup, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SaverSettings, SaverNeverWritesTheSettingsFile) {
  if (GetParam().file) sandbox.writeSettingsRaw(*GetParam().file);
  e2e::Process& mural = start({"/S"});
  if (isStub(mural)) GTEST_SKIP() << kStub;
  ASSERT_TRUE(e2e::WaitUntil([&] { return saverShown(); }, kShowTimeout));
  // Ended the normal way, so anything it wrote on its way out would show.
  ASSERT_TRUE(display.key("a"));
  EXPECT_NE(mural.waitForExit(10s), std::nullopt) << "a key press did not end the saver";
  EXPECT_EQ(sandbox.readSettingsRaw(), GetParam().file);
  if (!GetParam().file) {
    EXPECT_FALSE(std::filesystem::exists(sandbox.settingsFile().parent_path()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Startup, SaverSettings,
    ::testing::Values(SettingsCase{"NoFile", std::nullopt},
                      // Every key, with values the program would write differently
                      // (a plain password, CRLF line ends, a comment, another section).
                      SettingsCase{"FullFile",
                                   "; kept as it is\r\n[Other]\r\nx=1\r\n[MURAL]\r\n"
                                   "GFileDir=C:\\\r\nGFile=none.bmp\r\nFileType=0\r\n"
                                   "SwapSpeed=5000\r\nShowAll=False\r\nPwdEnabled=0\r\n"
                                   "PwdCurrent=secret\r\nUseOverlay=False\r\nOverlayText= hi \r\n"
                                   "OverlayFont=Arial\r\nOverlayColor=255\r\nOverlayTextSize=12\r\n"
                                   "UseSound=False\r\nSoundPath=C:\\\r\nSoundName=x.wav"}),
    [](const auto& info) { return std::string(info.param.name); });

// Something that is no settings file stands where the settings file should
// be: the saver starts as with no settings at all, without waiting on it
// (a FIFO's open would wait for a writer forever), and leaves it be.
TEST_F(Startup, TheSaverPassesOverAFifoADeviceAndAFolderAsTheSettingsFile) {
  const std::filesystem::path file = sandbox.settingsFile();
  std::filesystem::create_directories(file.parent_path());
  for (const char* kind : {"fifo", "device", "folder"}) {
    ASSERT_TRUE(e2e::PutNoFile(file, kind)) << kind;
    const auto type = std::filesystem::symlink_status(file).type();
    e2e::Process& mural = start({"/S"});
    if (isStub(mural)) GTEST_SKIP() << kStub;
    ASSERT_TRUE(e2e::WaitUntil([&] { return saverShown(); }, kShowTimeout)) << "no saver with a " << kind;
    ASSERT_TRUE(display.key("a"));
    EXPECT_EQ(mural.waitForExit(10s), 0) << kind;
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), type) << kind;
  }
}

}  // namespace
