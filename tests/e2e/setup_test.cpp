// The setup dialog of the real executable, driven with the keyboard only:
// Tab and Shift+Tab round the controls from Cancel, Space on boxes and
// buttons, Enter on a button, the arrows in the lists and on the scroll bar.
// OK writes every key in the save order; Cancel writes nothing, also after
// changes in a sub-dialog; walking past every control changes nothing.
//
// Each test runs twice: on a bare server, and under openbox, whose frames,
// buttons and placement must not change what the dialogs are: fixed in
// size, never minimised, centred with their frames.
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "tests/support/e2e.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kShowTimeout = 15s;
constexpr const char* kCover = "MURAL lock";  // the lock guard's cover

enum class Desktop { Bare, Openbox };
void PrintTo(Desktop desktop, std::ostream* out) { *out << (desktop == Desktop::Bare ? "bare" : "openbox"); }

// The Motif hints' bits (flags, then functions and decorations).
constexpr unsigned long kMotifFunctions = 1, kMotifDecorations = 2;
constexpr unsigned long kFunctionAll = 1, kFunctionResize = 2, kFunctionMinimise = 8, kFunctionMaximise = 16;
constexpr unsigned long kDecorMinimise = 32, kDecorMaximise = 64;

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class SetupKeyboard : public e2e::Test, public ::testing::WithParamInterface<Desktop> {
 protected:
  void SetUp() override {
    if (GetParam() == Desktop::Openbox) useWindowManager();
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
  // `executable`, when given, is a copy of the program to run instead.
  e2e::Process& openSetup(const std::filesystem::path& executable = {},
                          const std::map<std::string, std::string>& environment = {}) {
    if (!environment.empty()) start({"/C"}, environment);
    if (!executable.empty()) {
      e2e::ProcessOptions options;
      options.executable = executable;
      options.args = {"/C"};
      options.environment = sandbox.environment(display);
      options.workingDir = sandbox.driveC();
      options.outputFile = sandbox.root() / "copy.log";
      processes.push_back(std::make_unique<e2e::Process>(std::move(options)));
    }
    e2e::Process& mural = executable.empty() && environment.empty() ? start({"/C"}) : *processes.back();
    focusDialogOf(mural);
    return mural;
  }

  // Gives the keyboard to the dialog of `mural`, as a click on it would.
  void focusDialogOf(const e2e::Process& mural) {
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
  }

  // The saver's window: full screen, and neither the stand-in desktop nor the
  // lock guard's cover.
  bool saverUp() const {
    for (const e2e::WindowInfo& w : display.fullScreenWindows())
      if (w.id != standIn.window() && w.name != kCover && w.pid != 0) return true;
    return false;
  }

  // Waits for the program's window of that title, and a moment for it to settle.
  e2e::WindowInfo waitForWindow(const std::string& name) {
    std::optional<e2e::WindowInfo> found;
    EXPECT_TRUE(e2e::WaitUntil([&] { return (found = windowNamed(name)).has_value(); }, 10s))
        << "no window \"" << name << "\"";
    std::this_thread::sleep_for(400ms);
    return windowNamed(name).value_or(e2e::WindowInfo{});
  }

  void waitUntilGone(const std::string& name) {
    EXPECT_TRUE(e2e::WaitUntil([&] { return !windowNamed(name).has_value(); }, 10s))
        << "\"" << name << "\" is still there";
    std::this_thread::sleep_for(300ms);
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

TEST_P(SetupKeyboard, OkSavesEveryChangeMadeWithTheKeyboard) {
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

TEST_P(SetupKeyboard, OkOnAFirstRunWritesAllFifteenKeysInTheSaveOrder) {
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

TEST_P(SetupKeyboard, CancelAfterChangesInTheDialogAndASubDialogWritesNothing) {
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

TEST_P(SetupKeyboard, ASaveThatFailsIsReportedNamingTheSettingsFile) {
  // A plain file where the settings directory should be: no write can succeed.
  e2e::WriteFile(sandbox.configHome() / "mural", "not a directory");
  e2e::Process& mural = openSetup();
  const std::optional<e2e::WindowInfo> dialog = windowNamed("");  // the setup dialog has no title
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

// Two setup dialogs (each with its own runtime folder, as two sessions of
// the user would have) and a hand edit while both are open: each OK writes
// only what its dialog changed, so every change survives.
TEST_P(SetupKeyboard, TwoDialogsAndAHandEditKeepEachOthersChanges) {
  sandbox.writeSettings(stored);
  const std::filesystem::path otherRuntime = sandbox.root() / "runtime-b";
  std::filesystem::create_directory(otherRuntime);
  std::filesystem::permissions(otherRuntime, std::filesystem::perms::owner_all);
  e2e::Process& a = openSetup();
  keys("Tab Tab Tab Tab Tab Tab Tab Tab space");  // on to Show all files: tick it
  e2e::Process& b = openSetup({}, {{"XDG_RUNTIME_DIR", otherRuntime.string()}});
  keys("shift+Tab space");  // sound Enabled: tick it
  std::string edited = *sandbox.readSettingsRaw();
  edited.replace(edited.find("OverlayText=Hello"), 17, "OverlayText=by hand");
  edited.replace(edited.find("SoundName=x.wav"), 15, "SoundName=hand.wav");
  sandbox.writeSettingsRaw(edited);

  focusDialogOf(a);  // back on Show all files
  keys("shift+Tab shift+Tab shift+Tab shift+Tab Return");  // type list, file list, directory list, OK
  ASSERT_EQ(a.waitForExit(10s), 0) << "OK did not end the first dialog";
  focusDialogOf(b);  // back on sound Enabled
  keys("Tab Tab Tab Tab Tab Tab Return");  // Select (now on), Cancel, Set, password Enabled, Show, OK
  ASSERT_EQ(b.waitForExit(10s), 0) << "OK did not end the second dialog";

  e2e::KeyValues expected = stored;
  for (auto& [key, value] : expected) {
    if (key == "ShowAll" || key == "UseSound") value = "True";
    if (key == "OverlayText") value = "by hand";
    if (key == "SoundName") value = "hand.wav";
  }
  EXPECT_EQ(fileKeys(), expected);
}

// Something that is no settings file where the settings file should be:
// the dialog opens without waiting on it, and OK says the save failed and
// leaves it be.
TEST_P(SetupKeyboard, OkRefusesAFifoADeviceAndAFolderAsTheSettingsFile) {
  const std::filesystem::path file = sandbox.settingsFile();
  std::filesystem::create_directories(file.parent_path());
  for (const char* kind : {"fifo", "device", "folder"}) {
    ASSERT_TRUE(e2e::PutNoFile(file, kind)) << kind;
    const auto type = std::filesystem::symlink_status(file).type();
    e2e::Process& mural = openSetup();
    const std::optional<e2e::WindowInfo> dialog = windowNamed("");
    ASSERT_TRUE(dialog) << "no dialog with a " << kind;
    keys("Tab Tab Tab Tab Return");  // Cancel, Set, password Enabled, Show, OK
    std::optional<e2e::WindowInfo> box;
    ASSERT_TRUE(e2e::WaitUntil([&] { return (box = windowNamed("MURAL")) && box->id != dialog->id; }, 10s))
        << "no message box with a " << kind;
    EXPECT_TRUE(display.xdotool({"windowfocus", "--sync", std::to_string(box->id)}));
    std::this_thread::sleep_for(300ms);
    keys("Return");
    EXPECT_EQ(mural.waitForExit(10s), 0) << kind;
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), type) << kind;
  }
}

TEST_P(SetupKeyboard, ShowRunsTheSaverAndWithProtectionOnlyTheRightPasswordReturnsToTheDialog) {
  e2e::KeyValues settings = stored;
  for (auto& [key, value] : settings) {
    if (key == "PwdEnabled") value = "-1";
    if (key == "PwdCurrent") value = "pw";  // an older plain value
  }
  sandbox.writeSettings(settings);
  const std::optional<std::string> before = sandbox.readSettingsRaw();
  e2e::Process& mural = openSetup();
  keys("Tab Tab Tab space");  // Cancel, Set, password Enabled, Show: press it
  ASSERT_TRUE(e2e::WaitUntil([&] { return saverUp(); }, 10s)) << "Show did not start the saver";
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

  // The right password: back in the dialog, no saver and no cover left,
  // and the dialog takes keys again (Show had the focus; OK is next).
  EXPECT_TRUE(e2e::WaitUntil(
      [&] { return !windowNamed("Password").has_value() && !windowNamed(kCover).has_value() && !saverUp(); },
      10s));
  EXPECT_TRUE(mural.running()) << "the test ended the program instead of returning to the dialog";
  EXPECT_EQ(sandbox.readSettingsRaw(), before);
  EXPECT_TRUE(standIn.keyPresses().empty()) << "a key reached the desktop";
  std::this_thread::sleep_for(300ms);
  keys("Tab Return");
  EXPECT_EQ(mural.waitForExit(10s), 0) << "the dialog did not take the keyboard back";
}

// The test with protection on is a screen lock, and a crash of the dialog
// must not open it: it runs under a lock guard of its own. It shows the
// choices as they stand in the dialog, not as saved, also after a crash of
// its own.
TEST_P(SetupKeyboard, ShowWithProtectionHoldsWhenTheDialogDiesAndShowsTheUnsavedChoice) {
  e2e::KeyValues settings = stored;
  for (auto& [key, value] : settings) {
    if (key == "PwdEnabled") value = "-1";
    if (key == "PwdCurrent") value = "pw";
  }
  sandbox.writeSettings(settings);  // a.bmp, red
  e2e::Process& mural = openSetup();
  // Show, OK, directory list, file list: b.bmp (blue); back to Show and press it.
  keys("Tab Tab Tab Tab Tab Tab Down Down");
  keys("shift+Tab shift+Tab shift+Tab space");
  const e2e::Rgb blue{0, 0, 255};
  ASSERT_TRUE(e2e::WaitUntil([&] { return saverUp() && display.countPixels(blue) == 16 * 16; }, kShowTimeout))
      << "the saver does not show the file chosen in the dialog";

  const pid_t guard = e2e::ChildOf(mural.pid());
  ASSERT_GT(guard, 0);
  kill(mural.pid(), SIGKILL);
  EXPECT_EQ(mural.waitForExit(10s), -SIGKILL);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(display.countPixels(e2e::kStandInGrey), 0) << "the desktop shows";
  EXPECT_FALSE(display.canGrabKeyboard()) << "the keyboard is free";

  // The saver crashes too: the guard brings the prompt, and the saver that
  // comes back after it still shows the dialog's choice.
  const pid_t saver = e2e::LockChildOf(guard, e2e::LockChild::Pictures);
  ASSERT_GT(saver, 0);
  kill(saver, SIGKILL);
  ASSERT_TRUE(e2e::WaitUntil([&] { return windowNamed("Password").has_value(); }, kShowTimeout))
      << "no prompt after the saver died";
  std::this_thread::sleep_for(300ms);
  keys("Escape");
  EXPECT_TRUE(e2e::WaitUntil([&] { return display.countPixels(blue) == 16 * 16; }, kShowTimeout))
      << "the saver started again does not show the file chosen in the dialog";
  std::this_thread::sleep_for(1500ms);  // past the forgiven first movement
  keys("a");
  ASSERT_TRUE(e2e::WaitUntil([&] { return windowNamed("Password").has_value(); }, kShowTimeout));
  std::this_thread::sleep_for(300ms);
  display.type("pw");
  keys("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return kill(-mural.pid(), 0) != 0 && errno == ESRCH; }, 10s))
      << "the lock did not end with the right password";
  EXPECT_TRUE(display.canGrabKeyboard());
  EXPECT_TRUE(standIn.keyPresses().empty()) << "a key reached the desktop";
}

// A copy of the program without the lock guard beside it: the test says
// so and locks in the dialog's own process, as the saver would.
TEST_P(SetupKeyboard, ShowWithProtectionWithoutTheGuardLocksInTheDialog) {
  e2e::KeyValues settings = stored;
  for (auto& [key, value] : settings) {
    if (key == "PwdEnabled") value = "-1";
    if (key == "PwdCurrent") value = "pw";
  }
  sandbox.writeSettings(settings);
  const std::filesystem::path alone = e2e::CopyProgram(sandbox.root() / "alone");
  e2e::Process& mural = openSetup(alone);
  keys("Tab Tab Tab space");  // Cancel, Set, password Enabled, Show: press it
  ASSERT_TRUE(e2e::WaitUntil([&] { return saverUp(); }, kShowTimeout)) << "Show did not start the saver";
  EXPECT_FALSE(windowNamed(kCover).has_value()) << "a lock guard runs after all";
  EXPECT_NE(mural.output().find("cannot start the lock guard"), std::string::npos) << mural.output();
  std::this_thread::sleep_for(1500ms);  // past the forgiven first movement
  keys("a");
  ASSERT_TRUE(e2e::WaitUntil([&] { return windowNamed("Password").has_value(); }, kShowTimeout));
  EXPECT_TRUE(e2e::WaitUntil([&] { return !display.canGrabKeyboard(); })) << "the keyboard is free at the prompt";
  std::this_thread::sleep_for(300ms);
  display.type("pw");
  keys("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return !windowNamed("Password").has_value() && !saverUp(); }, 10s));
  EXPECT_TRUE(mural.running()) << "the test ended the program instead of returning to the dialog";
  EXPECT_TRUE(standIn.keyPresses().empty()) << "a key reached the desktop";
}

// Every stop of every dialog passed with Tab, the two sub-dialogs opened and
// left with OK on the way: nothing was chosen, so the file comes back byte
// for byte, also the picture and sound that are not the first in their lists
// and the type that was never set.
TEST_P(SetupKeyboard, WalkingPastEveryControlChangesNoSetting) {
  e2e::WriteFile(sandbox.driveC() / "sounds" / "bell.wav", "RIFF");
  e2e::WriteFile(sandbox.driveC() / "sounds" / "chime.wav", "RIFF");
  sandbox.writeSettingsRaw(
      "[MURAL]\nGFileDir=C:\\pics\nGFile=b.bmp\nFileType=\nShowAll=True\nSwapSpeed=1500\nPwdEnabled=0\n"
      "PwdCurrent=\nUseOverlay=True\nOverlayText=Hello\nOverlayFont=DejaVu Sans\nOverlayColor=255\n"
      "OverlayTextSize=12\nUseSound=True\nSoundPath=C:\\sounds\nSoundName=chime.wav\n");
  const std::optional<std::string> before = sandbox.readSettingsRaw();
  e2e::Process& mural = openSetup();
  // All fourteen stops from Cancel round to Cancel, then back to Select.
  keys("Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab shift+Tab Return");
  waitForWindow("Sound File");
  keys("Tab Tab Tab Return");  // OK, directory list, file list, OK
  waitUntilGone("Sound File");
  keys("shift+Tab shift+Tab Return");  // sound Enabled, Set Text
  waitForWindow("Overlay Text");
  keys("Tab Tab Tab Tab Tab Return");  // message, OK, FONT, COLOR, message, OK
  waitUntilGone("Overlay Text");
  // Set Text, sound Enabled, Select, Cancel, Set, password Enabled, Show, OK.
  keys("Tab Tab Tab Tab Tab Tab Tab Return");
  ASSERT_EQ(mural.waitForExit(10s), 0) << "OK did not end the program";
  EXPECT_EQ(sandbox.readSettingsRaw(), before);
}

// The two sub-dialogs have a fixed border: they say so to the window
// manager, which can then neither resize nor maximise them; one that
// minimises them anyway sees them come straight back, so the setup dialog
// beneath is never left waiting for a window out of sight.
TEST_P(SetupKeyboard, SubDialogsKeepTheirShape) {
  sandbox.writeSettings({{"GFileDir", "C:\\pics"}, {"UseOverlay", "True"}, {"UseSound", "True"}, {"SoundPath", "C:\\"}});
  e2e::Process& mural = openSetup();
  const std::optional<e2e::WindowInfo> setup = windowNamed("");
  ASSERT_TRUE(setup);
  struct SubDialog {
    const char* title;
    const char* open;   // from where the focus is in the setup dialog
    const char* close;  // from where the focus starts
  } dialogs[] = {{"Sound File", "shift+Tab Return", "Return"},
                 {"Overlay Text", "shift+Tab shift+Tab Return", "Tab Return"}};
  for (const SubDialog& d : dialogs) {
    SCOPED_TRACE(d.title);
    keys(d.open);
    const e2e::WindowInfo dialog = waitForWindow(d.title);
    const e2e::SizeHints size = display.sizeHints(dialog.id);
    EXPECT_EQ(size.minWidth, dialog.geometry.width);
    EXPECT_EQ(size.maxWidth, dialog.geometry.width);
    EXPECT_EQ(size.minHeight, dialog.geometry.height);
    EXPECT_EQ(size.maxHeight, dialog.geometry.height);
    const std::vector<unsigned long> motif = display.property32(dialog.id, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ(motif[0] & (kMotifFunctions | kMotifDecorations), kMotifFunctions | kMotifDecorations);
    EXPECT_EQ(motif[1] & (kFunctionAll | kFunctionResize | kFunctionMinimise | kFunctionMaximise), 0u);
    EXPECT_EQ(motif[2] & (kDecorMinimise | kDecorMaximise), 0u);
    const std::vector<std::string> type = display.atomList(dialog.id, "_NET_WM_WINDOW_TYPE");
    ASSERT_FALSE(type.empty());
    EXPECT_EQ(type[0], "_NET_WM_WINDOW_TYPE_DIALOG");
    EXPECT_EQ(display.transientFor(dialog.id), setup->id);

    if (GetParam() == Desktop::Openbox) {
      const std::vector<std::string> actions = display.atomList(dialog.id, "_NET_WM_ALLOWED_ACTIONS");
      EXPECT_FALSE(Contains(actions, "_NET_WM_ACTION_RESIZE"));
      EXPECT_FALSE(Contains(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
      EXPECT_FALSE(Contains(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
      const std::string id = std::to_string(dialog.id);
      const std::map<std::string, std::string> env{{"DISPLAY", display.name()}};
      EXPECT_TRUE(display.xdotool({"windowsize", id, "700", "600"}));
      e2e::RunCommand({"wmctrl", "-i", "-r", id, "-b", "add,maximized_vert,maximized_horz"}, env);
      e2e::RunCommand({"wmctrl", "-i", "-r", id, "-b", "add,fullscreen"}, env);
      EXPECT_TRUE(display.xdotool({"windowminimize", id}));
      std::this_thread::sleep_for(800ms);
      // The manager frames it with a title bar, which it rolls the window up
      // into at a turn of the wheel, or when asked: put back at once.
      const std::vector<unsigned long> extents = display.property32(dialog.id, "_NET_FRAME_EXTENTS");
      ASSERT_EQ(extents.size(), 4u);
      EXPECT_GT(extents[2], 0u) << "no title bar";
      const e2e::WindowInfo framed = windowNamed(d.title).value_or(dialog);
      EXPECT_TRUE(display.mouseMove(framed.frame.x + framed.frame.width / 2, framed.frame.y + 4));
      EXPECT_TRUE(display.click(4));
      e2e::RunCommand({"wmctrl", "-i", "-r", id, "-b", "add,shaded"}, env);
      std::this_thread::sleep_for(800ms);
      EXPECT_FALSE(Contains(display.atomList(dialog.id, "_NET_WM_STATE"), "_NET_WM_STATE_SHADED")) << "left rolled up";
      const std::optional<e2e::WindowInfo> after = windowNamed(d.title);
      ASSERT_TRUE(after) << "minimised or rolled up out of sight";
      EXPECT_EQ(after->geometry.width, dialog.geometry.width);
      EXPECT_EQ(after->geometry.height, dialog.geometry.height);
      EXPECT_TRUE(windowNamed("")) << "the setup dialog went out of sight";
      EXPECT_TRUE(display.xdotool({"windowfocus", "--sync", id}));
      std::this_thread::sleep_for(200ms);
    }
    keys(d.close);
    waitUntilGone(d.title);
  }
  keys("Tab Tab Tab space");  // from Set Text on to Cancel: the setup dialog still answers
  EXPECT_EQ(mural.waitForExit(10s), 0);
}

// CenterForm puts the middle of what the user sees, frame and all, in the
// middle of the screen. The setup dialog has no frame and no title.
TEST_P(SetupKeyboard, DialogsAreCentredWithTheirFrames) {
  sandbox.writeSettings({{"GFileDir", "C:\\pics"}, {"UseOverlay", "True"}, {"UseSound", "True"}, {"SoundPath", "C:\\"}});
  openSetup();
  auto expectCentred = [&](const e2e::WindowInfo& w) {
    EXPECT_NEAR(w.frame.x + w.frame.width / 2.0, display.width() / 2.0, 1.0) << w;
    EXPECT_NEAR(w.frame.y + w.frame.height / 2.0, display.height() / 2.0, 1.0) << w;
  };
  const std::optional<e2e::WindowInfo> setup = windowNamed("");
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->frame, setup->geometry) << "the setup dialog has a frame";
  expectCentred(*setup);

  keys("shift+Tab Return");
  const e2e::WindowInfo sound = waitForWindow("Sound File");
  if (GetParam() == Desktop::Openbox) {
    EXPECT_GT(sound.frame.height, sound.geometry.height) << "no title bar";
  }
  expectCentred(sound);
  keys("Return");
  waitUntilGone("Sound File");

  keys("shift+Tab shift+Tab Return");
  expectCentred(waitForWindow("Overlay Text"));
}

// Under a comma locale the font picker's size takes "12,5"; the settings
// file keeps the point.
TEST_P(SetupKeyboard, AFontSizeWithTheLocalesDecimalCommaIsStoredWithThePoint) {
  sandbox.writeSettings({{"GFileDir", "C:\\pics"}, {"UseOverlay", "True"}, {"OverlayFont", "DejaVu Sans"},
                         {"OverlayTextSize", "20"}});
  e2e::Process& mural = openSetup({}, {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "de_DE.UTF-8"}});
  keys("shift+Tab shift+Tab Return");  // sound Enabled, Set Text
  waitForWindow("Overlay Text");
  keys("shift+Tab shift+Tab space");  // from the message back to FONT
  waitForWindow("Font");
  keys("Tab Tab ctrl+a");
  display.type("12,5");
  keys("Return");
  waitUntilGone("Font");
  EXPECT_FALSE(windowNamed("MURAL")) << "the size was refused";
  keys("Tab Tab Tab Return");  // from FONT past COLOR and the message to OK
  waitUntilGone("Overlay Text");
  keys("Tab Tab Tab Tab Tab Tab Return");  // from Set Text on to OK
  ASSERT_EQ(mural.waitForExit(10s), 0) << "OK did not end the program";
  EXPECT_EQ(sandbox.setting("OverlayTextSize"), "12.5");
}

// A settings file from the original system: the Windows code page and CRLF.
// The overlay text comes up in the dialog as the file has it, and after one
// change and OK only the changed line is new; every other byte is the same.
TEST_P(SetupKeyboard, AFileFromTheOriginalSystemKeepsItsBytes) {
  const std::string file =
      "[MURAL]\r\nGFileDir=C:\\pics\r\nGFile=a.bmp\r\nFileType=Bitmap\r\nSwapSpeed=1500\r\nShowAll=False\r\n"
      "PwdEnabled=0\r\nPwdCurrent=\r\nUseOverlay=True\r\nOverlayText=Caf\xE9 \x80 cr\xE8me\r\nOverlayFont=\r\n"
      "OverlayColor=255\r\nOverlayTextSize=12\r\nUseSound=False\r\nSoundPath=C:\\\r\nSoundName=Gr\xFC\xDF.wav\r\n"
      "[Other]\r\nKey=\xE9t\xE9\r\n";
  sandbox.writeSettingsRaw(file);
  e2e::Process& mural = openSetup();
  keys("shift+Tab shift+Tab Return");  // sound Enabled, Set Text
  waitForWindow("Overlay Text");
  display.type("!");  // at the end of the message
  keys("Tab Return");
  waitUntilGone("Overlay Text");
  keys("Tab Tab Tab Tab Tab Tab Return");  // sound Enabled, Cancel, Set, password Enabled, Show, OK
  ASSERT_EQ(mural.waitForExit(10s), 0) << "OK did not end the program";
  std::string expected = file;
  const std::string line = "OverlayText=Caf\xE9 \x80 cr\xE8me";
  expected.replace(expected.find(line), line.size(), line + "!");
  EXPECT_EQ(sandbox.readSettingsRaw(), expected);
}

INSTANTIATE_TEST_SUITE_P(Desktops, SetupKeyboard, ::testing::Values(Desktop::Bare, Desktop::Openbox),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                           return info.param == Desktop::Bare ? "Bare" : "Openbox";
                         });

}  // namespace
