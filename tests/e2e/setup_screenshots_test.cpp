// Pictures of every dialog the user sees while configuring, under openbox,
// for looking at their layout and look: runs only when MURAL_SCREENSHOT_DIR
// names a folder (scripts/screenshot-dialogs sets it), and then writes
// setup.png, overlay.png, font.png, color.png, color-custom.png, sound.png,
// password.png, message.png, prompt.png and notice.png there (the last two
// under the lock guard, from the setup dialog's Show).
#include <cstdlib>
#include <thread>

#include <QImage>

#include "tests/support/e2e.h"

namespace {

using namespace std::chrono_literals;

class Screenshots : public e2e::Test {
 protected:
  // The program's windows, not the stand-in's or the window manager's.
  std::optional<e2e::WindowInfo> windowNamed(const std::string& name) const {
    for (const e2e::WindowInfo& w : display.windows())
      if (w.pid == programPid && w.name == name) return w;
    return std::nullopt;
  }
  std::optional<e2e::WindowInfo> topProgramWindow() const {
    std::optional<e2e::WindowInfo> top;
    for (const e2e::WindowInfo& w : display.windows())
      if (w.pid == programPid) top = w;
    return top;
  }
  pid_t programPid = -1;
  // The window in its frame with a few pixels of the desktop around it, so
  // that a control that sticks out would show.
  void save(const e2e::WindowInfo& w, const std::filesystem::path& file) const {
    std::this_thread::sleep_for(600ms);  // let it paint
    const e2e::Rect area{std::max(0, w.frame.x - 8), std::max(0, w.frame.y - 8), w.frame.width + 16,
                         w.frame.height + 16};
    const e2e::Image shot = display.capture(area);
    QImage image(shot.width, shot.height, QImage::Format_RGB32);
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        const e2e::Rgb c = shot.at(x, y);
        image.setPixel(x, y, qRgb(c.r, c.g, c.b));
      }
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG")) << file;
  }
};

TEST_F(Screenshots, EveryDialog) {
  const char* folder = std::getenv("MURAL_SCREENSHOT_DIR");
  if (!folder || !*folder) GTEST_SKIP() << "set MURAL_SCREENSHOT_DIR to take the pictures";
  const std::filesystem::path out(folder);
  useWindowManager();  // the frames the user sees
  // The stand-in for the desktop stays above the managed windows (it is
  // override-redirect): out of the way, so that the pictures show them.
  ASSERT_TRUE(display.xdotool({"windowunmap", "--sync", std::to_string(standIn.window())}));

  sandbox.writeBmp("pics/sunset.bmp", 300, 160, [](int x, int y) {
    return e2e::Rgb{static_cast<std::uint8_t>(255 - y), static_cast<std::uint8_t>(x * 120 / 300),
                    static_cast<std::uint8_t>(60 + y / 2)};
  });
  sandbox.writeBmp("pics/meadow.bmp", 64, 64, e2e::Rgb{40, 160, 60});
  sandbox.writeBmp("pics/winter.bmp", 64, 64, e2e::Rgb{220, 230, 255});
  sandbox.makeDir("pics/holiday");
  sandbox.makeDir("pics/family");
  e2e::WriteFile(sandbox.driveC() / "sounds" / "chime.wav", "RIFF");
  e2e::WriteFile(sandbox.driveC() / "sounds" / "bell.wav", "RIFF");
  sandbox.writeSettings({{"GFileDir", "C:\\pics"},
                         {"GFile", "sunset.bmp"},
                         {"FileType", "Bitmap"},
                         {"SwapSpeed", "1500"},
                         {"ShowAll", "False"},
                         {"PwdEnabled", "-1"},
                         {"PwdCurrent", "secret"},
                         {"UseOverlay", "True"},
                         {"OverlayText", "Gone fishing"},
                         {"OverlayFont", "DejaVu Serif"},
                         {"OverlayColor", "65535"},
                         {"OverlayTextSize", "20"},
                         {"UseSound", "True"},
                         {"SoundPath", "C:\\sounds"},
                         {"SoundName", "chime.wav"}});

  e2e::Process& mural = start({"/C"});
  programPid = mural.pid();
  ASSERT_TRUE(e2e::WaitUntil([&] { return topProgramWindow().has_value(); }, 15s));
  const e2e::WindowInfo setup = *topProgramWindow();
  ASSERT_TRUE(display.xdotool({"windowactivate", "--sync", std::to_string(setup.id)}));
  // The pointer over the file list shows the longest hint.
  display.mouseMove(setup.geometry.x + setup.geometry.width * 3 / 4, setup.geometry.y + 140);
  save(setup, out / "setup.png");

  const auto opens = [&](const std::string& caption) {
    EXPECT_TRUE(e2e::WaitUntil([&] { return windowNamed(caption).has_value(); }, 10s)) << caption;
    return windowNamed(caption).value_or(e2e::WindowInfo{});
  };
  const auto closes = [&](const std::string& caption) {
    EXPECT_TRUE(e2e::WaitUntil([&] { return !windowNamed(caption).has_value(); }, 10s)) << caption;
  };

  // From Cancel back to "Set Text", which opens the overlay dialog.
  display.key("shift+Tab shift+Tab shift+Tab space");
  const e2e::WindowInfo overlay = opens("Overlay Text");
  display.mouseMove(overlay.geometry.x + overlay.geometry.width / 2, overlay.geometry.y + overlay.geometry.height / 2);
  save(overlay, out / "overlay.png");

  display.key("shift+Tab shift+Tab space");  // from the message field back to FONT
  save(opens("Font"), out / "font.png");
  display.key("Escape");
  closes("Font");

  display.key("Tab space");  // COLOR
  save(opens("Color"), out / "color.png");
  display.key("Tab Tab space");  // from the basic colours to "Define Custom Colors >>"
  std::this_thread::sleep_for(300ms);
  save(opens("Color"), out / "color-custom.png");
  display.key("Escape");
  closes("Color");

  display.key("Tab Tab space");  // from COLOR on to OK
  closes("Overlay Text");

  display.key("Tab Tab space");  // on to "Select"
  save(opens("Sound File"), out / "sound.png");
  display.key("space");
  closes("Sound File");

  display.key("Tab Tab space");  // round to the password's "Set"
  save(opens("Set Password"), out / "password.png");
  display.key("Tab");  // out of the empty old-password field
  save(opens("Change Password"), out / "message.png");
  display.key("Return");
  closes("Change Password");
  display.key("Escape");
  closes("Set Password");

  // Show, with protection on: a key brings the prompt, a wrong entry the notice.
  display.key("Tab Tab space");
  std::this_thread::sleep_for(2500ms);  // the saver is up, past its forgiven first movement
  display.key("a");
  const auto anyNamed = [&](const std::string& caption) {
    std::optional<e2e::WindowInfo> found;
    EXPECT_TRUE(e2e::WaitUntil([&] {
      for (const e2e::WindowInfo& w : display.windows())
        if (w.name == caption) found = w;
      return found.has_value();
    }, 15s)) << caption;
    return found.value_or(e2e::WindowInfo{});
  };
  save(anyNamed("Password"), out / "prompt.png");
  display.type("wrong");
  display.key("Return");
  save(anyNamed("Bad Password!"), out / "notice.png");
  display.key("Return");
  std::this_thread::sleep_for(500ms);
  display.type("secret");
  display.key("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return windowNamed("").has_value(); }, 15s)) << "not back in the setup dialog";
  EXPECT_TRUE(mural.running());
}

}  // namespace
