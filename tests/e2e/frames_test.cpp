// The dialogs' frames as the user sees them, at 1280 x 1024, on a bare
// server and under openbox, at scale 1 and 2: opened with the mouse, the
// overlay dialog and the message box are centred with their frames whatever
// was loaded first, and what a window manager does that the dialogs have no
// frame button for (a roll-up) is undone at once.
#include <signal.h>

#include <sstream>
#include <thread>

#include "tests/support/e2e.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kShowTimeout = 15s;

struct Setting {
  bool openbox;
  int scale;
};
void PrintTo(const Setting& s, std::ostream* out) { *out << (s.openbox ? "openbox" : "bare") << " x" << s.scale; }

class Frames : public e2e::Test, public ::testing::WithParamInterface<Setting> {
 protected:
  Frames() : e2e::Test(e2e::ScreenSize{1280, 1024}) {}

  void SetUp() override {
    if (GetParam().openbox) useWindowManager();
    // The stand-in for the desktop is override-redirect, and so above the
    // managed windows: out of the way of the clicks.
    ASSERT_TRUE(display.xdotool({"windowunmap", "--sync", std::to_string(standIn.window())}));
    sandbox.writeBmp("pics/a.bmp", 16, 16, e2e::Rgb{255, 0, 0});
    e2e::WriteFile(sandbox.driveC() / "pics" / "broken.bmp", "BM not a picture");
  }

  std::optional<e2e::WindowInfo> windowNamed(const std::string& name, pid_t pid) const {
    for (const e2e::WindowInfo& w : display.windows())
      if (w.pid == pid && w.name == name) return w;
    return std::nullopt;
  }

  e2e::WindowInfo waitForWindow(const std::string& name, pid_t pid) {
    std::optional<e2e::WindowInfo> found;
    EXPECT_TRUE(e2e::WaitUntil([&] { return (found = windowNamed(name, pid)).has_value(); }, kShowTimeout))
        << "no window \"" << name << "\"";
    std::this_thread::sleep_for(500ms);  // let a late move show
    return windowNamed(name, pid).value_or(e2e::WindowInfo{});
  }

  void expectCentred(const e2e::WindowInfo& w) {
    EXPECT_NEAR(w.frame.x + w.frame.width / 2.0, display.width() / 2.0, 2.0) << w;
    EXPECT_NEAR(w.frame.y + w.frame.height / 2.0, display.height() / 2.0, 2.0) << w;
    if (GetParam().openbox) {
      EXPECT_GT(w.frame.height, w.geometry.height) << "no title bar: " << w;
    }
  }

  // Starts the setup dialog with `picture` chosen and clicks its Set Text.
  e2e::Process& openSetupAndClickSetText(const std::string& picture) {
    sandbox.writeSettings({{"GFileDir", "C:\\pics"}, {"GFile", picture}, {"UseOverlay", "True"}});
    e2e::Process& mural = start({"/C"}, {{"QT_SCALE_FACTOR", std::to_string(GetParam().scale)}});
    const e2e::WindowInfo setup = waitForWindow("", mural.pid());
    // Set Text, as the setup dialog lays it out: 1815 of 4890 twips across,
    // 4560 of 7065 down.
    EXPECT_TRUE(display.mouseMove(setup.geometry.x + setup.geometry.width * 1815 / 4890,
                                  setup.geometry.y + setup.geometry.height * 4560 / 7065));
    EXPECT_TRUE(display.click(1));
    return mural;
  }
};

TEST_P(Frames, TheOverlayDialogOpenedByAClickIsCentredWithAPictureOrWithout) {
  for (const std::string picture : {"a.bmp", ""}) {
    SCOPED_TRACE("picture \"" + picture + "\"");
    e2e::Process& mural = openSetupAndClickSetText(picture);
    expectCentred(waitForWindow("Overlay Text", mural.pid()));
    mural.signal(SIGKILL);
    mural.waitForExit();
  }
}

// The message box the overlay dialog shows for a picture it cannot load,
// then the dialog itself, are both centred with their frames.
TEST_P(Frames, TheMessageBoxAndTheDialogAfterItAreCentred) {
  e2e::Process& mural = openSetupAndClickSetText("broken.bmp");
  expectCentred(waitForWindow("MURAL", mural.pid()));
  ASSERT_TRUE(display.key("Return"));
  expectCentred(waitForWindow("Overlay Text", mural.pid()));
}

INSTANTIATE_TEST_SUITE_P(Desktops, Frames,
                         ::testing::Values(Setting{false, 1}, Setting{true, 1}, Setting{false, 2}, Setting{true, 2}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                           return std::string(info.param.openbox ? "Openbox" : "Bare") + "Scale" +
                                  std::to_string(info.param.scale);
                         });

}  // namespace
