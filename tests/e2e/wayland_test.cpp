// The saver in a Wayland session, under a private headless sway: with
// protection on it locks through the compositor's session lock, which holds
// when the program dies; where the compositor offers none it refuses to
// pretend; without protection it is a plain full-screen saver.

#include "e2e.h"
#include "wayland.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using e2e::Compositor;
using e2e::kBlack;
using e2e::kDesktopBlue;

// Picture files are filled with this one colour, so every red pixel in a screenshot is taken to
// come from the picture.
constexpr e2e::Rgb kRed{255, 0, 0};
constexpr e2e::Rgb kPromptGrey{192, 192, 192};
constexpr e2e::Rgb kNoticeRed{128, 0, 0};  // the wrong-password notice's background
// The tests count exactly 64 x 64 = 4096 red pixels, so a scaled, clipped or repeated picture does
// not pass for the right one.
constexpr int kPicture = 64;
const std::string kPassword = "secret";

// Calls go in a fixed order: startCompositor() before start(), which reads the compositor's socket
// name, and writeSettings() before start(), so that the program finds its settings when it comes
// up.
class WaylandSaver : public ::testing::Test {
 protected:
  void startCompositor(Compositor::Kind kind = Compositor::Kind::WithSessionLock) {
    compositor = std::make_unique<Compositor>(kind);
  }

  // The password is written in both cases; protection changes the PwdEnabled value and nothing
  // else.
  void writeSettings(bool protection) {
    sandbox.writeBmp("pics/show.bmp", kPicture, kPicture, kRed);
    sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                           {"GFile", "show.bmp"},
                           {"FileType", "Bitmap"},
                           {"ShowAll", "False"},
                           {"PwdEnabled", protection ? "-1" : "0"},
                           {"PwdCurrent", kPassword},
                           {"UseOverlay", "False"},
                           {"UseSound", "False"}});
  }

  e2e::Process& start() {
    e2e::ProcessOptions options;
    options.args = {"/S"};
    options.workingDir = sandbox.driveC();
    options.outputFile = sandbox.root() / "mural.log";
    // An empty value removes the variable from what the child inherits. Without DISPLAY the
    // program cannot fall back to an X server of the user's session and pass there.
    options.environment = {{"HOME", sandbox.home().string()},
                           {"XDG_CONFIG_HOME", sandbox.configHome().string()},
                           {"XDG_RUNTIME_DIR", sandbox.runtimeDir().string()},
                           {"MURAL_DRIVE_C", sandbox.driveC().string()},
                           {"SDL_AUDIODRIVER", "dummy"},
                           {"WAYLAND_DISPLAY", compositor->socket()},
                           {"XDG_SESSION_TYPE", "wayland"},
                           {"DISPLAY", ""},
                           {"QT_QPA_PLATFORM", ""},
                           {"DBUS_SESSION_BUS_ADDRESS", ""}};
    mural = std::make_unique<e2e::Process>(options);
    return *mural;
  }

  // The lock up with its picture, and its locking process (the
  // supervisor's child).
  void lockAndFindTheLockingChild(pid_t& child) {
    // The ASSERT macros return from the function they stand in and need it to be void, hence the
    // out parameter. That return does not end the test, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    startCompositor();
    writeSettings(true);
    start();
    ASSERT_TRUE(e2e::WaitUntil([&] { return showsPicture(); }, 15s));
    child = e2e::ChildOf(mural->pid());
    ASSERT_GT(child, 0);
  }

  e2e::Image screen() const { return compositor->screenshot(); }
  // No pixel of the desktop anywhere: every output is covered.
  bool covered() const { return screen().count(kDesktopBlue) == 0; }
  bool showsPicture() const {
    // Both counts come from one screenshot; two separate ones could show different moments.
    const e2e::Image image = screen();
    return image.count(kDesktopBlue) == 0 && image.count(kRed) == kPicture * kPicture;
  }
  bool showsPrompt() const {
    const e2e::Image image = screen();
    // Text and controls hide part of the grey, so this is a lower bound and no exact count: 20000
    // pixels is an area of 200 x 100.
    return image.count(kDesktopBlue) == 0 && image.count(kPromptGrey) > 20000;
  }
  // This says nothing about the desktop, so a test that cares calls covered() as well.
  bool showsNotice() const { return screen().count(kNoticeRed) > 5000; }
  // More than 1,200,000 blue pixels are asked for, so a desktop that peeps out at an edge does not
  // count as unlocked.
  bool showsDesktop() const { return screen().count(kDesktopBlue) > 1200 * 1000; }

  void typePasswordAndReturn(const std::string& password) {
    compositor->type(password);
    compositor->key("Return");
  }

  void TearDown() override {
    // mural is still null when a test fails before start().
    if (HasFailure() && mural) std::cerr << "mural's output:\n" << mural->output() << "\n";
  }

  // Members go in reverse order: first the program is killed, then the compositor goes, and the
  // folder they were given goes last.
  e2e::Sandbox sandbox;
  std::unique_ptr<Compositor> compositor;
  std::unique_ptr<e2e::Process> mural;
};

TEST_F(WaylandSaver, LocksEveryOutputUntilTheRightPassword) {
  startCompositor();
  writeSettings(true);
  start();
  ASSERT_TRUE(e2e::WaitUntil([&] { return showsPicture(); }, 15s)) << "the picture is not shown in the lock";

  compositor->key("a");
  // The password is typed after the prompt is seen, so that none of its letters is spent on
  // bringing the prompt up.
  ASSERT_TRUE(e2e::WaitUntil([&] { return showsPrompt(); }, 10s)) << "a key brings no prompt";

  typePasswordAndReturn("wrong");
  ASSERT_TRUE(e2e::WaitUntil([&] { return showsNotice(); }, 10s)) << "a wrong password gives no notice";
  EXPECT_TRUE(covered());
  compositor->key("Return");  // the notice's Ok
  ASSERT_TRUE(e2e::WaitUntil([&] { return showsPrompt() && !showsNotice(); }, 10s));
  // Five presses empty the entry; without them the next try would read "wrongsecret".
  for (std::size_t i = 0; i < std::string("wrong").size(); ++i) compositor->key("BackSpace");  // the entry stays as typed

  typePasswordAndReturn(kPassword);
  EXPECT_EQ(mural->waitForExit(10s), 0);
  EXPECT_TRUE(e2e::WaitUntil([&] { return showsDesktop(); }, 5s)) << "the right password does not unlock";
}

TEST_F(WaylandSaver, AKilledLockHoldsAndTheNextOneUnlocks) {
  pid_t first = 0;
  ASSERT_NO_FATAL_FAILURE(lockAndFindTheLockingChild(first));

  // The child gets the signal and not the supervisor, so mural->pid() stays valid and can start
  // another child.
  kill(first, SIGKILL);
  // The compositor keeps every output covered while no lock client is there.
  for (int look = 0; look < 5; ++look) {
    EXPECT_TRUE(covered()) << "the desktop shows after the lock was killed (look " << look << ")";
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(e2e::WaitUntil([&] { return showsPrompt(); }, 10s)) << "no prompt after the restart";
  // A different pid shows that the prompt belongs to a new process.
  EXPECT_NE(e2e::ChildOf(mural->pid()), first);

  typePasswordAndReturn(kPassword);
  EXPECT_EQ(mural->waitForExit(10s), 0);
  EXPECT_TRUE(e2e::WaitUntil([&] { return showsDesktop(); }, 5s));
}

TEST_F(WaylandSaver, AStoppedLockIsReplacedByAWorkingPrompt) {
  pid_t first = 0;
  ASSERT_NO_FATAL_FAILURE(lockAndFindTheLockingChild(first));

  // A stopped process has not exited, so its parent gets no exit status to act on. ChildOf() still
  // finds it, as it passes over zombies but not over stopped processes.
  kill(first, SIGSTOP);  // it cannot be ignored
  ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::ChildOf(mural->pid()) != first && showsPrompt(); }, 20s))
      << "the stopped lock was not replaced by a working prompt";
  EXPECT_TRUE(covered());
  typePasswordAndReturn(kPassword);
  EXPECT_EQ(mural->waitForExit(10s), 0);
}

TEST_F(WaylandSaver, AnOutputAddedDuringTheLockIsCovered) {
  startCompositor();
  writeSettings(true);
  start();
  ASSERT_TRUE(e2e::WaitUntil([&] { return showsPicture(); }, 15s));

  compositor->addOutput();
  // The screenshot spans all outputs, so its width tells when the second one is there. Checking
  // covered() any earlier could pass on the first output alone.
  ASSERT_TRUE(e2e::WaitUntil([&] { return screen().width == 2560; }, 10s)) << "no second output";
  EXPECT_TRUE(e2e::WaitUntil([&] { return covered(); }, 5s)) << "the new output shows the desktop";
  EXPECT_TRUE(covered());

  compositor->key("a");
  ASSERT_TRUE(e2e::WaitUntil([&] { return showsPrompt(); }, 10s));
  typePasswordAndReturn(kPassword);
  EXPECT_EQ(mural->waitForExit(10s), 0);
}

TEST_F(WaylandSaver, WithoutASessionLockItRefusesToPretend) {
  startCompositor(Compositor::Kind::WithoutSessionLock);
  writeSettings(true);
  start();
  EXPECT_EQ(mural->waitForExit(10s), 1);
  // The whole output is compared, so an extra line of any kind fails the test too.
  EXPECT_EQ(mural->output(), "mural: this compositor offers no session lock; use its own locker\n");
  EXPECT_TRUE(showsDesktop()) << "something was shown";
}

TEST_F(WaylandSaver, WithoutProtectionAKeyEndsIt) {
  startCompositor();
  writeSettings(false);
  start();
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        const e2e::Image image = screen();
        return image.count(kRed) == kPicture * kPicture && image.count(kDesktopBlue) == 0;
      },
      15s))
      << "the saver does not cover the screen";
  // The same key that brings the prompt under protection ends the program here, with status 0 and
  // no password.
  compositor->key("a");
  EXPECT_EQ(mural->waitForExit(10s), 0);
  EXPECT_TRUE(e2e::WaitUntil([&] { return showsDesktop(); }, 5s));
}

}  // namespace
