// The setup dialog of the real executable, driven with the keyboard only:
// Tab and Shift+Tab round the controls from Cancel, Space on boxes and
// buttons, Enter on a button, the arrows in the lists and on the scroll bar.
// OK writes every key in the save order; Cancel writes nothing, also after
// changes in a sub-dialog.
#include <sstream>
#include <thread>

#include "tests/support/e2e.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kShowTimeout = 15s;

class SetupKeyboard : public e2e::Test {
 protected:
  void SetUp() override {
    sandbox.writeBmp("pics/a.bmp", 16, 16, e2e::Rgb{255, 0, 0});
    sandbox.writeBmp("pics/b.bmp", 16, 16, e2e::Rgb{0, 0, 255});
    sandbox.makeDir("pics/older");
  }

  std::optional<e2e::WindowInfo> windowNamed(const std::string& name) const {
    for (const e2e::WindowInfo& w : display.windows())
      if (w.id != standIn.window() && w.name == name) return w;
    return std::nullopt;
  }

  // Starts "mural /C" and gives its dialog the keyboard, as a window manager
  // would (none runs here). The focus is then on Cancel.
  e2e::Process& openSetup() {
    e2e::Process& mural = start({"/C"});
    std::optional<e2e::WindowInfo> dialog;
    EXPECT_TRUE(e2e::WaitUntil(
        [&] {
          for (const e2e::WindowInfo& w : display.windows())
            if (w.id != standIn.window() && w.pid == mural.pid()) dialog = w;
          return dialog.has_value();
        },
        kShowTimeout));
    if (dialog) {
      EXPECT_TRUE(display.xdotool({"windowfocus", "--sync", std::to_string(dialog->id)}));
      std::this_thread::sleep_for(300ms);
    }
    return mural;
  }

  // Presses keys one at a time, with a moment between them for the program.
  void keys(const std::string& sequence) {
    std::istringstream in(sequence);
    for (std::string key; in >> key;) {
      ASSERT_TRUE(display.key(key)) << key;
      std::this_thread::sleep_for(60ms);
    }
  }

  // The keys of section MURAL in the order they stand in the file.
  e2e::KeyValues fileKeys() const {
    e2e::KeyValues result;
    std::istringstream in(sandbox.readSettingsRaw().value_or(""));
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line.front() == '[') {
        inSection = line == "[MURAL]";
        continue;
      }
      const auto eq = line.find('=');
      if (inSection && eq != std::string::npos) result.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return result;
  }

  const e2e::KeyValues stored = {
      {"GFileDir", "C:\\pics"},  {"GFile", "a.bmp"},       {"FileType", "Bitmap"},    {"SwapSpeed", "1500"},
      {"ShowAll", "False"},      {"PwdEnabled", "0"},      {"PwdCurrent", ""},        {"UseOverlay", "False"},
      {"OverlayText", "Hello"},  {"OverlayFont", ""},      {"OverlayColor", ""},      {"OverlayTextSize", ""},
      {"UseSound", "False"},     {"SoundPath", "C:\\"},    {"SoundName", "x.wav"}};
};

TEST_F(SetupKeyboard, OkSavesEveryChangeMadeWithTheKeyboard) {
  sandbox.writeSettings(stored);
  e2e::Process& mural = openSetup();
  // Cancel, Set, password Enabled: tick it.
  keys("Tab Tab space");
  // Show, OK, directory list, file list: the second file.
  keys("Tab Tab Tab Tab Down Down");
  // Type list, Show all files: tick it; the delay scroll bar, now enabled: one step on.
  keys("Tab Tab space Tab Right");
  // Back to OK (scroll bar, box, type list, file list, directory list, OK) and press it.
  keys("shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab Return");
  ASSERT_EQ(mural.waitForExit(10s), 0) << "OK did not end the program";

  // Keys already in the file keep their places (SwapSpeed before ShowAll).
  const e2e::KeyValues expected = {
      {"GFileDir", "C:\\pics"},  {"GFile", "b.bmp"},       {"FileType", "Bitmap"},    {"SwapSpeed", "1510"},
      {"ShowAll", "True"},     {"PwdEnabled", "-1"},     {"PwdCurrent", ""},        {"UseOverlay", "False"},
      {"OverlayText", "Hello"},  {"OverlayFont", ""},      {"OverlayColor", ""},      {"OverlayTextSize", ""},
      {"UseSound", "False"},     {"SoundPath", "C:\\"},    {"SoundName", "x.wav"}};
  EXPECT_EQ(fileKeys(), expected);
}

TEST_F(SetupKeyboard, OkOnAFirstRunWritesAllFifteenKeysInTheSaveOrder) {
  e2e::Process& mural = openSetup();
  keys("Tab Tab Tab Tab Return");  // Cancel, Set, password Enabled, Show, OK
  ASSERT_EQ(mural.waitForExit(10s), 0);
  const e2e::KeyValues keysWritten = fileKeys();
  std::vector<std::string> names;
  for (const auto& [key, value] : keysWritten) names.push_back(key);
  EXPECT_EQ(names, (std::vector<std::string>{"GFileDir", "GFile", "FileType", "ShowAll", "SwapSpeed", "PwdEnabled",
                                             "PwdCurrent", "UseOverlay", "OverlayText", "OverlayFont", "OverlayColor",
                                             "OverlayTextSize", "UseSound", "SoundPath", "SoundName"}));
  // The start directory (drive C's root) and the delay pulled into range.
  EXPECT_EQ(sandbox.setting("GFileDir"), "C:\\");
  EXPECT_EQ(sandbox.setting("SwapSpeed"), "1");
  EXPECT_EQ(sandbox.setting("UseOverlay"), "");
}

TEST_F(SetupKeyboard, CancelAfterChangesInTheDialogAndASubDialogWritesNothing) {
  sandbox.writeSettings(stored);
  const std::optional<std::string> before = sandbox.readSettingsRaw();
  e2e::Process& mural = openSetup();
  // Password Enabled on; then, from Cancel backwards: Select (off, passed
  // over), sound Enabled, Set Text (off), overlay Enabled: tick it.
  keys("Tab Tab space shift+Tab shift+Tab shift+Tab shift+Tab space");
  // On to Set Text, which is now enabled, and open the overlay dialog.
  keys("Tab space");
  ASSERT_TRUE(e2e::WaitUntil([&] { return windowNamed("Overlay Text").has_value(); }, 10s));
  std::this_thread::sleep_for(300ms);
  display.type(" there");
  keys("Tab space");  // from the message field to OK
  ASSERT_TRUE(e2e::WaitUntil([&] { return !windowNamed("Overlay Text").has_value(); }, 10s));
  std::this_thread::sleep_for(300ms);
  // Set Text, sound Enabled, (Select is off), Cancel.
  keys("Tab Tab space");
  ASSERT_EQ(mural.waitForExit(10s), 0) << "Cancel did not end the program";
  EXPECT_EQ(sandbox.readSettingsRaw(), before);
}

TEST_F(SetupKeyboard, ASaveThatFailsIsReportedNamingTheSettingsFile) {
  // A plain file where the settings directory should be: no write can succeed.
  e2e::WriteFile(sandbox.configHome() / "mural", "not a directory");
  e2e::Process& mural = openSetup();
  const std::optional<e2e::WindowInfo> dialog = windowNamed("MURAL");  // the toolkit titles it so too
  keys("Tab Tab Tab Tab Return");  // Cancel, Set, password Enabled, Show, OK
  std::optional<e2e::WindowInfo> box;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        box = windowNamed("MURAL");
        return box && (!dialog || box->id != dialog->id);
      },
      10s))
      << "no message box titled MURAL";
  EXPECT_TRUE(mural.running()) << "the program ended without saying the save failed";
  EXPECT_TRUE(display.xdotool({"windowfocus", "--sync", std::to_string(box->id)}));
  std::this_thread::sleep_for(300ms);
  keys("Return");
  EXPECT_EQ(mural.waitForExit(10s), 0);
  EXPECT_EQ(e2e::ReadFile(sandbox.configHome() / "mural"), "not a directory");
}

TEST_F(SetupKeyboard, ShowRunsTheSaverAndWithProtectionOnlyTheRightPasswordReturnsToTheDialog) {
  e2e::KeyValues settings = stored;
  for (auto& [key, value] : settings) {
    if (key == "PwdEnabled") value = "-1";
    if (key == "PwdCurrent") value = "pw";  // an older plain value
  }
  sandbox.writeSettings(settings);
  const std::optional<std::string> before = sandbox.readSettingsRaw();
  e2e::Process& mural = openSetup();
  auto saverUp = [&] {
    for (const e2e::WindowInfo& w : display.fullScreenWindows())
      if (w.pid == mural.pid()) return true;
    return false;
  };
  keys("Tab Tab Tab space");  // Cancel, Set, password Enabled, Show: press it
  ASSERT_TRUE(e2e::WaitUntil(saverUp, 10s)) << "Show did not start the saver";
  std::this_thread::sleep_for(500ms);

  // A key ends the saver; the prompt then guards the way back. Esc on it
  // brings the saver back, as in saver mode.
  keys("a");
  ASSERT_TRUE(e2e::WaitUntil([&] { return windowNamed("Password").has_value(); }, 10s));
  std::this_thread::sleep_for(300ms);
  keys("Escape");
  ASSERT_TRUE(e2e::WaitUntil([&] { return !windowNamed("Password").has_value(); }, 10s));
  std::this_thread::sleep_for(1500ms);  // past the forgiven first movement
  keys("a");
  ASSERT_TRUE(e2e::WaitUntil([&] { return windowNamed("Password").has_value(); }, 10s))
      << "the saver did not come back after Esc";
  std::this_thread::sleep_for(300ms);
  display.type("pw");
  keys("Return");

  // The right password: back in the dialog, no saver and no cover left.
  EXPECT_TRUE(e2e::WaitUntil([&] { return !windowNamed("Password").has_value() && !saverUp(); }, 10s));
  EXPECT_TRUE(mural.running()) << "the test ended the program instead of returning to the dialog";
  EXPECT_EQ(sandbox.readSettingsRaw(), before);
  EXPECT_TRUE(standIn.keyPresses().empty()) << "a key reached the desktop";
}

}  // namespace
