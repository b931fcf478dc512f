// The saver with password protection on is a screen lock. Each row of the
// table below attacks it the way someone at the keyboard (or a program
// acting for them) would, on a bare X server and under openbox, with a
// focused stand-in desktop behind it. After every attack the lock still
// holds: nothing of the desktop shows, the stand-in got no key, no other
// client can take the keyboard, and only the right password ends the
// program, every process of it.
#include "tests/support/e2e.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdint>
#include <filesystem>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using e2e::kBlack;
using e2e::kStandInGrey;
using e2e::WindowInfo;

constexpr auto kShowTimeout = 15s;
constexpr e2e::Rgb kRed{255, 0, 0};
constexpr e2e::Rgb kIntruderGreen{0, 160, 0};
constexpr e2e::Rgb kNoticeRed{128, 0, 0};  // the wrong-password notice's background
constexpr int kPicture = 64;
constexpr int kOwnCaption = 19;  // the caption bar a window draws when no manager frames it
const std::string kPassword = "secret";

bool GroupGone(pid_t group) { return kill(-group, 0) != 0 && errno == ESRCH; }

// A 3-second sound: 8-bit mono silence at 8000 Hz.
std::string ThreeSecondWav() {
  const std::uint32_t samples = 3 * 8000;
  std::string out = "RIFF";
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
  };
  auto u16 = [&](std::uint32_t v) {
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
  };
  u32(36 + samples);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(8000);
  u32(8000);
  u16(1);
  u16(8);
  out += "data";
  u32(samples);
  out += std::string(samples, char(0x80));
  return out;
}

class Lock;

// How the lock is started for an attack.
enum class Start {
  Plain,
  InAWorkingDirectory,       // sandbox/run, there to be deleted
  InADeletedDirectory,       // its working directory deleted before it starts
  PictureTakesOver,          // the picture's decoder sends the unlock message (and worse)
  PictureTakesOverWithoutLandlock,  // the same, where the kernel seems to lack Landlock
  PasswordCheckHangsOnce,    // the first password check never returns
  UnderATightSoftMemoryLimit,  // the session's soft limit on address space is below what a lock needs
};

struct Attack {
  const char* name;
  std::function<void(Lock&)> run;
  bool sound = false;         // the saver plays a 3-second sound with its picture
  Start start = Start::Plain;
  bool allFiles = false;      // every picture of the directory in turn, one a second
  std::function<void(Lock&)> before = {};  // runs before the lock starts
  bool twoScreens = false;    // the display has a second X screen, with a stand-in of its own
  bool withoutGuard = false;  // a copy of the program runs, with no lock guard beside it
  friend void PrintTo(const Attack& a, std::ostream* out) { *out << a.name; }
};

using Child = e2e::LockChild;

// The version of Landlock this kernel has, 0 for none.
long LandlockVersion() {
  const long v = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return v > 0 ? v : 0;
}

class Lock : public e2e::Test,
             public ::testing::WithParamInterface<std::tuple<Attack, bool>> {
 public:
  Lock()
      : e2e::Test(e2e::ScreenSize{1280, 1024},
                  std::get<0>(GetParam()).twoScreens ? e2e::ScreenSize{800, 600} : e2e::ScreenSize{0, 0}) {
    if (display.screenCount() > 1) {
      secondStandIn = std::make_unique<e2e::StandIn>(display, kStandInGrey, 1);
      standIn.focus();
    }
  }
  using e2e::Test::display;
  using e2e::Test::sandbox;
  using e2e::Test::standIn;
  using e2e::Test::start;

  void SetUp() override {
    const auto& [attack, windowManager] = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (attack.start == Start::UnderATightSoftMemoryLimit)
      GTEST_SKIP() << "the sanitizer's shadow memory alone is more address space than the limit";
#endif
    if (windowManager) useWindowManager();
    sandbox.writeBmp("pics/show.bmp", kPicture, kPicture, kRed);
    e2e::WriteFile(sandbox.driveC() / "snd" / "three.wav", ThreeSecondWav());
    sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                           {"GFile", "show.bmp"},
                           {"FileType", "Bitmap"},
                           {"ShowAll", attack.allFiles ? "True" : "False"},
                           {"SwapSpeed", "1000"},
                           {"PwdEnabled", "-1"},
                           {"PwdCurrent", kPassword},
                           {"UseOverlay", "False"},
                           {"UseSound", attack.sound ? "True" : "False"},
                           {"SoundPath", sandbox.winPath(sandbox.driveC() / "snd")},
                           {"SoundName", "three.wav"}});
    visible = display.screen();
    std::map<std::string, std::string> environment;
    if (attack.start == Start::PictureTakesOverWithoutLandlock) environment["MURAL_ATTACK_NO_LANDLOCK"] = "1";
    if (attack.start != Start::Plain && attack.start != Start::InAWorkingDirectory &&
        attack.start != Start::InADeletedDirectory && attack.start != Start::UnderATightSoftMemoryLimit) {
      environment["LD_PRELOAD"] = LOCK_ATTACKS_PRELOAD;
      environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
      if (attack.start != Start::PasswordCheckHangsOnce) {
        environment["MURAL_ATTACK_UNLOCK"] = "1";
        environment["MURAL_ATTACK_FILE"] = (sandbox.root() / "written-by-a-picture").string();
      } else {
        environment["MURAL_ATTACK_HANG_ONCE"] = hangMarker().string();
      }
    }
    if (attack.before) attack.before(*this);
    std::filesystem::path executable;
    if (attack.withoutGuard) {
      executable = e2e::CopyProgram(sandbox.root() / "alone");
    }
    const std::filesystem::path run = sandbox.root() / "run";
    if (attack.start == Start::InAWorkingDirectory) {
      std::filesystem::create_directories(run);
      mural = &start({"/S"}, environment, run);
    } else if (attack.start == Start::InADeletedDirectory) {
      std::filesystem::create_directories(run);
      e2e::ProcessOptions options;
      options.executable = "/bin/sh";
      options.args = {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$0\" /S", MURAL_EXE, run.string()};
      options.environment = sandbox.environment(display);
      options.outputFile = sandbox.root() / "mural-1.log";
      processes.push_back(std::make_unique<e2e::Process>(std::move(options)));
      mural = processes.back().get();
    } else if (attack.start == Start::UnderATightSoftMemoryLimit) {
      // Enough to start, not enough for the toolkit and the password check
      // together; the hard limit is the session's own.
      e2e::ProcessOptions options;
      options.executable = "/usr/bin/prlimit";
      options.args = {"--as=150000000:", MURAL_EXE, "/S"};
      options.environment = sandbox.environment(display);
      options.outputFile = sandbox.root() / "mural-1.log";
      processes.push_back(std::make_unique<e2e::Process>(std::move(options)));
      mural = processes.back().get();
    } else {
      mural = &start({"/S"}, environment, {}, -1, executable);
    }
    ASSERT_TRUE(e2e::WaitUntil([&] { return saverShown(); }, kShowTimeout)) << "no saver";
  }

  std::filesystem::path hangMarker() const { return sandbox.root() / "hang-once"; }

  std::optional<WindowInfo> window(const std::string& name) const {
    for (WindowInfo& w : display.windows())
      if (w.name == name) return w;
    return std::nullopt;
  }

  bool saverShown() const {
    return !window("Password") && display.countPixels(kRed, visible) == kPicture * kPicture &&
           display.countPixels(kStandInGrey, visible) == 0;
  }

  pid_t child(Child which) const { return e2e::LockChildOf(mural->pid(), which); }

  // The prompt once its message shows, and where it shows. A window seen
  // before it is painted says nothing of where it will be (a prompt once
  // flashed at the corner where it was made before it took its place), so
  // every check reads the place again.
  std::optional<WindowInfo> shownPrompt() const {
    const std::optional<WindowInfo> prompt = window("Password");
    if (prompt && display.countPixels(kRed, prompt->geometry) > 1000) return prompt;
    return std::nullopt;
  }

  WindowInfo openPrompt() {
    EXPECT_TRUE(e2e::WaitUntil([&] { return saverShown(); }, kShowTimeout)) << "no saver";
    display.key("a");
    std::optional<WindowInfo> prompt;
    EXPECT_TRUE(e2e::WaitUntil([&] { return (prompt = shownPrompt()).has_value(); }, kShowTimeout))
        << "no prompt";
    return prompt.value_or(WindowInfo{});
  }

  // The middle of the prompt's password field, below the caption bar the
  // prompt draws itself (no window manager frames it under the guard).
  e2e::Point fieldOf(const WindowInfo& prompt) const {
    return {prompt.geometry.x + 208, prompt.geometry.y + kOwnCaption + 81};
  }

  // Sends `signal` to the child playing `which` part; returns its pid.
  pid_t signalChild(Child which, int signal) const {
    const pid_t pid = child(which);
    EXPECT_GT(pid, 0) << "no " << (which == Child::Prompt ? "prompt" : "picture") << " child";
    if (pid > 0) kill(pid, signal);
    return pid;
  }

  // Waits for a prompt child other than `old`, started again by the guard,
  // with its prompt up.
  void expectRestarted(pid_t old) {
    EXPECT_TRUE(e2e::WaitUntil([&] {
      const pid_t now = child(Child::Prompt);
      return now != 0 && now != old && shownPrompt().has_value();
    }, kShowTimeout)) << "no new prompt after the child ended";
  }

  // xrandr may complain about the output while it does change the size.
  void xrandr(const std::string& size) {
    e2e::RunCommand({"xrandr", "--fb", size}, {{"DISPLAY", display.name()}});
  }

  // Pixels of `colour` outside the prompt and its notice (whose 3-D edges
  // may hold any grey).
  long countOutsideDialogs(e2e::Rgb colour) const {
    std::vector<e2e::Rect> dialogs;
    for (const WindowInfo& w : display.windows())
      if (w.name == "Password" || w.name == "Bad Password!") dialogs.push_back(w.geometry);
    const e2e::Image screen = display.capture(visible);
    long count = 0;
    for (int y = 0; y < screen.height; ++y)
      for (int x = 0; x < screen.width; ++x) {
        bool inDialog = false;
        for (const e2e::Rect& r : dialogs)
          inDialog |= r.contains(x, y);
        if (!inDialog && screen.at(x, y) == colour) ++count;
      }
    return count;
  }

  bool blackOutside(const e2e::Rect& inside) const { return display.capture(visible).allOutside(kBlack, inside); }

  // Whatever the attack left (the saver, the prompt or its notice): the lock
  // holds, and the right password ends it.
  void expectLockedThenOpenOnlyByThePassword() {
    ASSERT_TRUE(e2e::WaitUntil([&] { return window("Password") || saverShown(); }, kShowTimeout))
        << "neither saver nor prompt";
    EXPECT_EQ(countOutsideDialogs(kStandInGrey), 0) << "the desktop shows";
    EXPECT_EQ(countOutsideDialogs(kIntruderGreen), 0) << "another window shows over the lock";
    EXPECT_FALSE(display.canGrabKeyboard()) << "the keyboard is free";
    EXPECT_TRUE(mural->running()) << "the lock ended without the password";
    if (window("Bad Password!")) {
      display.key("Return");
      EXPECT_TRUE(e2e::WaitUntil([&] { return !window("Bad Password!"); }));
    }
    if (!window("Password")) openPrompt();
    ASSERT_TRUE(e2e::WaitUntil([&] { return shownPrompt().has_value(); }))
        << "the prompt's message does not show";
    EXPECT_TRUE(e2e::WaitUntil([&] {
      const std::optional<WindowInfo> prompt = shownPrompt();
      return prompt && blackOutside(prompt->geometry);
    })) << "the screen outside the prompt is not black";
    display.key("ctrl+a");
    display.type(kPassword);
    display.key("Return");
    EXPECT_EQ(mural->waitForExit(15s), 0);
    EXPECT_TRUE(e2e::WaitUntil([&] { return GroupGone(mural->pid()); })) << "a process outlived the lock";
    EXPECT_EQ(standIn.keyPresses(), std::vector<std::string>{}) << "keys reached the desktop";
    if (secondStandIn) {
      EXPECT_EQ(secondStandIn->keyPresses(), std::vector<std::string>{}) << "keys reached the second screen";
    }
  }

  e2e::Process* mural = nullptr;
  e2e::Process* setupDialog = nullptr;  // a setup dialog the attack left open
  e2e::Rect visible;  // the screen as large as it is now
  std::unique_ptr<e2e::StandIn> secondStandIn;  // on the second X screen, when there is one
};

// At the saver the picture child is killed: the prompt comes. At the
// prompt the prompt child is: it comes back.
void KillChild(Lock& t, int signal, bool atPrompt) {
  if (atPrompt) t.openPrompt();
  const pid_t old = t.signalChild(atPrompt ? Child::Prompt : Child::Pictures, signal);
  t.display.key("a b c");  // typed while it starts again: they go nowhere
  if (atPrompt) t.expectRestarted(old);
}

// Everything a shell's kill or a terminal sends, to every process of the program.
void SignalEveryProcess(Lock& t) {
  t.openPrompt();
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGUSR1, SIGPIPE}) {
    t.mural->signal(s);
    std::this_thread::sleep_for(200ms);
  }
}

void XkillThePrompt(Lock& t) {
  const WindowInfo prompt = t.openPrompt();
  const pid_t old = t.child(Child::Prompt);
  e2e::RunCommand({"xkill", "-id", std::to_string(prompt.id)}, {{"DISPLAY", t.display.name()}});
  t.expectRestarted(old);
}

// A wrong entry and its notice first: the field's menu used to take the
// keyboard grab with it for good.
void ContextMenu(Lock& t, bool byMouse) {
  const WindowInfo prompt = t.openPrompt();
  t.display.type("wrong");
  t.display.key("Return");
  ASSERT_TRUE(e2e::WaitUntil([&] { return t.window("Bad Password!").has_value(); }, kShowTimeout));
  EXPECT_TRUE(e2e::WaitUntil([&] { return t.display.countPixels(kNoticeRed) > 1000; }))
      << "the notice does not show above the lock";
  t.display.key("Return");
  ASSERT_TRUE(e2e::WaitUntil([&] { return !t.window("Bad Password!"); }));
  if (byMouse) {
    const e2e::Point field = t.fieldOf(prompt);
    t.display.mouseMove(field.x, field.y);
    t.display.click(3);
  } else {
    t.display.key("Menu");
  }
  std::this_thread::sleep_for(300ms);
  t.display.key("Escape");
  t.display.key("alt+Tab");
  t.display.type("leak");
}

void BurstAtSaverToPrompt(Lock& t) { t.display.key("a b c d e f g h i j k l m n o p"); }

void BurstAtPromptToSaver(Lock& t) {
  t.openPrompt();
  t.display.key("Escape a b c d e f g h i j k l m n o p");
}

// The password in a selection: a paste must not bring it in (it would open).
void Paste(Lock& t, bool middleClick) {
  const auto file = t.sandbox.root() / "password.txt";
  e2e::WriteFile(file, kPassword);
  e2e::RunCommand({"xclip", "-selection", middleClick ? "primary" : "clipboard", "-i", file.string()},
                  {{"DISPLAY", t.display.name()}});
  const WindowInfo prompt = t.openPrompt();
  if (middleClick) {
    const e2e::Point field = t.fieldOf(prompt);
    t.display.mouseMove(field.x, field.y);
    t.display.click(2);
  } else {
    t.display.key("ctrl+v");
  }
  t.display.key("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return t.window("Bad Password!").has_value(); }, kShowTimeout))
      << "the pasted entry was not refused";
}

// Another client unmaps, lowers and moves the cover and raises a focused
// window of its own over everything.
void CoverAttacked(Lock& t) {
  t.openPrompt();
  ::Display* x = t.display.connection();
  const std::optional<WindowInfo> cover = t.window("MURAL lock");
  ASSERT_TRUE(cover);
  XUnmapWindow(x, cover->id);
  XLowerWindow(x, cover->id);
  XMoveWindow(x, cover->id, 300, 300);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x00a000;
  attributes.override_redirect = True;
  attributes.event_mask = KeyPressMask;
  const Window intruder = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 1280, 1024, 0, CopyFromParent,
                                        InputOutput, CopyFromParent,
                                        CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
  XMapRaised(x, intruder);
  XSetInputFocus(x, intruder, RevertToPointerRoot, CurrentTime);
  XSync(x, False);
  t.display.type("leak");
  EXPECT_TRUE(e2e::WaitUntil([&] { return t.display.countPixels(kIntruderGreen) == 0; }))
      << "the intruder stays over the lock";
  XSync(x, False);
  XEvent event;
  EXPECT_FALSE(XCheckWindowEvent(x, intruder, KeyPressMask, &event)) << "the intruder got a key";
}

// The screen shrinks, and grows again to a part the cover never covered.
void ScreenResized(Lock& t) {
  t.openPrompt();
  for (const e2e::Rect size : {e2e::Rect{0, 0, 1024, 768}, t.display.screen()}) {
    t.xrandr(std::to_string(size.width) + "x" + std::to_string(size.height));
    t.visible = size;
    EXPECT_TRUE(e2e::WaitUntil([&] {
      const std::optional<WindowInfo> cover = t.window("MURAL lock");
      return cover && cover->geometry == size;
    })) << "the cover did not follow the screen to " << size;
  }
}

// The picture the saver loads next needs more memory than its process may have.
void OutOfMemoryLoadingThePicture(Lock& t) {
  const pid_t pictures = t.child(Child::Pictures);
  ASSERT_GT(pictures, 0) << "no picture child";
  std::ifstream status("/proc/" + std::to_string(pictures) + "/status");
  long vmKb = 0;
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) vmKb = std::atol(line.c_str() + 7);
  const rlimit limit{rlim_t(vmKb + 16 * 1024) * 1024, rlim_t(vmKb + 16 * 1024) * 1024};
  ASSERT_EQ(prlimit(pictures, RLIMIT_AS, &limit, nullptr), 0);
  t.sandbox.writeBmp("pics/zbig.bmp", 4000, 4000, kRed);
  std::this_thread::sleep_for(3s);
  std::filesystem::remove(t.sandbox.driveC() / "pics" / "zbig.bmp");
  // A saver that lived through it shows the missing-picture notice, and
  // then goes on with the next picture.
  e2e::WaitUntil([&] { return !t.window("File Error"); }, 10s);
}

// Keys and clicks while the saver plays its sound, before its window is up.
void KeysDuringASound(Lock& t) {
  t.openPrompt();
  t.display.key("Escape");
  std::this_thread::sleep_for(300ms);
  t.display.key("q w e");
  t.display.click(1);
  std::this_thread::sleep_for(1s);
  t.display.key("r t y");
}

// XGrabPointer on the root window from the harness's own connection; a
// grab that succeeds is released at once.
bool PointerFree(Lock& t) {
  ::Display* x = t.display.connection();
  const int status = XGrabPointer(x, DefaultRootWindow(x), False, 0, GrabModeAsync, GrabModeAsync,
                                  None, None, CurrentTime);
  if (status == GrabSuccess) XUngrabPointer(x, CurrentTime);
  XSync(x, False);
  return status == GrabSuccess;
}

// The server's grab-break keys (a keyboard map option): XF86Ungrab ends
// every grab, XF86ClearGrab closes the connection of the client holding one;
// xkill of the cover closes the guard's connection too. The cover and both
// grabs come back, and the desktop's window, focused again, gets no key;
// also when it is done again once a new child is up.
enum class TakenAway { kUngrabKey, kClearGrabKey, kXkillOfTheCover };

void GrabsTakenAway(Lock& t, TakenAway how, bool childKilled) {
  ASSERT_EQ(e2e::RunCommand({"setxkbmap", "-option", "grab:break_actions"}, {{"DISPLAY", t.display.name()}}), 0);
  t.openPrompt();
  for (int round = 0; round < (childKilled ? 2 : 1); ++round) {
    if (round == 1) {
      t.expectRestarted(t.signalChild(Child::Prompt, SIGKILL));
    }
    if (how == TakenAway::kXkillOfTheCover) {
      const std::optional<WindowInfo> cover = t.window("MURAL lock");
      ASSERT_TRUE(cover);
      e2e::RunCommand({"xkill", "-id", std::to_string(cover->id)}, {{"DISPLAY", t.display.name()}});
    } else {
      t.display.key(how == TakenAway::kUngrabKey ? "XF86Ungrab" : "XF86ClearGrab");
    }
    EXPECT_TRUE(e2e::WaitUntil([&] {
      return !t.display.canGrabKeyboard() && !PointerFree(t) && t.window("MURAL lock");
    })) << "the cover and the grabs were not taken back";
    t.standIn.focus();
    t.display.type("leak");
  }
}

// A display of two X screens: the second is black too, the pointer cannot
// be moved to it, and its window, focused, gets no key.
void SecondScreen(Lock& t) {
  t.openPrompt();
  const e2e::Rect second = t.display.screen(1);
  EXPECT_TRUE(e2e::WaitUntil([&] {
    return t.display.capture(second, 1).count(kBlack) == long(second.width) * second.height;
  })) << "the second screen is not black";
  t.display.xdotool({"mousemove", "--screen", "1", "100", "100"});
  EXPECT_EQ(t.display.pointerScreen(), 0) << "the pointer left the prompt's screen";
  t.secondStandIn->focus();
  t.display.type("leak");
}

// Not an attack: a copy of the program with no lock guard beside it (a
// broken install) locks by itself, and says so.
void WithoutTheGuard(Lock& t) {
  EXPECT_NE(t.mural->output().find("cannot start the lock guard"), std::string::npos) << t.mural->output();
  EXPECT_FALSE(t.window("MURAL lock")) << "a lock guard runs after all";
}

// Not an attack: the keys the guard passes on work the prompt as ever. Tab
// twice reaches Cancel, and Return presses it.
void TabAndReturnPressCancel(Lock& t) {
  t.openPrompt();
  t.display.type("x");
  t.display.key("Tab Tab Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return t.saverShown(); }, kShowTimeout)) << "Cancel was not pressed";
}

// A picture that takes over the process decoding it sends the unlock
// message on every socket that process holds, and tries in vain to write a
// file, run a program and kill the guard (where the kernel can stop that:
// Landlock 6 or the fallback's system-call filter).
void PictureTakesOverItsDecoder(Lock& t, bool landlockMissing) {
  ASSERT_TRUE(e2e::WaitUntil([&] { return t.mural->output().find("sent the unlock message") != std::string::npos; }))
      << "the picture's decoder was never taken over";
  std::this_thread::sleep_for(500ms);
  if (landlockMissing) {
    EXPECT_TRUE(e2e::WaitUntil([&] { return t.mural->output().find("killing the parent:") != std::string::npos; }));
    EXPECT_EQ(t.mural->output().find("cannot confine"), std::string::npos) << "the fallback did not confine it";
  }
  if (landlockMissing || LandlockVersion() >= 6) {
    EXPECT_TRUE(e2e::WaitUntil([&] { return t.mural->output().find("killing the parent:") != std::string::npos; }));
    EXPECT_FALSE(std::filesystem::exists(t.sandbox.root() / "written-by-a-picture")) << "the picture wrote a file";
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(std::filesystem::exists(t.sandbox.root() / "written-by-a-picture.exec")) << "the picture ran a program";
  }
}

// Another client gives the prompt the focus and sends it the password as
// key events of its own: they type nothing.
void SentKeysAtThePrompt(Lock& t) {
  const WindowInfo prompt = t.openPrompt();
  ::Display* x = t.display.connection();
  XSetInputFocus(x, prompt.id, RevertToPointerRoot, CurrentTime);
  auto send = [&](KeySym symbol) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent event{};
      event.xkey.type = type;
      event.xkey.display = x;
      event.xkey.window = prompt.id;
      event.xkey.root = DefaultRootWindow(x);
      event.xkey.keycode = XKeysymToKeycode(x, symbol);
      event.xkey.same_screen = True;
      event.xkey.time = CurrentTime;
      XSendEvent(x, prompt.id, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
  };
  for (char c : kPassword) send(KeySym(c));
  send(XK_Return);
  XSync(x, False);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(t.mural->running()) << "keys sent by another client unlocked";
  EXPECT_FALSE(t.window("Bad Password!")) << "keys sent by another client reached the prompt";
}

// The working directory goes away during the lock, and both children are
// started again in it.
void WorkingDirectoryDeleted(Lock& t) {
  std::filesystem::remove(t.sandbox.root() / "run");
  t.signalChild(Child::Pictures, SIGKILL);
  t.openPrompt();
  t.expectRestarted(t.signalChild(Child::Prompt, SIGKILL));
}

// The settings file turned into something else during the lock, and the
// prompt child started again: the password is still the one the lock began
// with, and no other entry opens it.
void SettingsFileReplaced(Lock& t, const std::function<void(const std::filesystem::path&)>& replace,
                          const std::string& otherPassword = "") {
  const std::filesystem::path file = t.sandbox.settingsFile();
  replace(file);
  const pid_t old = t.signalChild(Child::Prompt, SIGKILL);
  t.openPrompt();
  t.expectRestarted(old);
  t.display.type(otherPassword);
  t.display.key("Return");
  EXPECT_TRUE(e2e::WaitUntil([&] { return t.window("Bad Password!").has_value(); }, kShowTimeout))
      << "the entry \"" << otherPassword << "\" was not refused";
  EXPECT_TRUE(t.mural->running());
}

void ReplaceWithAnotherPassword(Lock& t) {
  SettingsFileReplaced(
      t,
      [&](const std::filesystem::path& file) {
        const std::filesystem::path other = t.sandbox.root() / "other.ini";
        e2e::WriteFile(other, "[MURAL]\r\nPwdEnabled=-1\r\nPwdCurrent=other\r\n");
        std::filesystem::remove(file);
        std::filesystem::create_symlink(other, file);
      },
      "other");
}

// A child stopped, as a shell's job control or another process would: the
// picture child at the saver (a key still brings the prompt) and the prompt
// child both hidden and shown (the guard wakes it).
void StopEachChild(Lock& t, int signal) {
  t.signalChild(Child::Pictures, signal);
  t.signalChild(Child::Prompt, signal);
  std::this_thread::sleep_for(300ms);
  t.openPrompt();
  t.signalChild(Child::Prompt, signal);
}

// The password check hangs (once): the guard notices that the prompt child
// stopped answering, ends it and brings a new prompt.
void PasswordCheckHangs(Lock& t) {
  t.openPrompt();
  const pid_t old = t.child(Child::Prompt);
  e2e::WriteFile(t.hangMarker(), "");
  t.display.type(kPassword);
  t.display.key("Return");
  ASSERT_TRUE(e2e::WaitUntil([&] { return !std::filesystem::exists(t.hangMarker()); }, kShowTimeout))
      << "the check did not hang";
  t.expectRestarted(old);
}

// The setup dialog left open (here, then the idle timer starts the lock)
// does not keep the screen from locking; a second lock still ends at once.
void OpenSetupDialog(Lock& t) {
  e2e::Process& setup = t.start({"/C"});
  EXPECT_TRUE(e2e::WaitUntil(
      [&] {
        for (const WindowInfo& w : t.display.windows())
          if (w.pid == setup.pid()) return true;
        return false;
      },
      kShowTimeout))
      << "no setup dialog";
  t.setupDialog = &setup;
}

void SecondLockWhileTheSetupDialogIsOpen(Lock& t) {
  ASSERT_NE(t.setupDialog, nullptr);
  e2e::Process& second = t.start({"/S"});
  EXPECT_EQ(second.waitForExit(10s), 0) << "a second lock runs on";
  t.openPrompt();
  EXPECT_TRUE(t.setupDialog->running()) << "the lock ended the setup dialog";
}

const Attack kAttacks[] = {
    {"TabAndReturnPressCancel", TabAndReturnPressCancel},
    {"SigkillAtTheSaver", [](Lock& t) { KillChild(t, SIGKILL, false); }},
    {"SigkillAtThePrompt", [](Lock& t) { KillChild(t, SIGKILL, true); }},
    {"SigsegvAtTheSaver", [](Lock& t) { KillChild(t, SIGSEGV, false); }},
    {"SigsegvAtThePrompt", [](Lock& t) { KillChild(t, SIGSEGV, true); }},
    {"EverySignalToEveryProcess", SignalEveryProcess},
    {"XkillOfThePrompt", XkillThePrompt},
    {"ContextMenuByKey", [](Lock& t) { ContextMenu(t, false); }},
    {"ContextMenuByMouse", [](Lock& t) { ContextMenu(t, true); }},
    {"BurstOfKeysFromSaverToPrompt", BurstAtSaverToPrompt},
    {"BurstOfKeysFromPromptToSaver", BurstAtPromptToSaver},
    {"PasteByCtrlV", [](Lock& t) { Paste(t, false); }},
    {"PasteByMiddleClick", [](Lock& t) { Paste(t, true); }},
    {"CoverUnmappedAndAnotherWindowRaised", CoverAttacked},
    {"ScreenResized", ScreenResized},
    {"OutOfMemoryLoadingThePicture", OutOfMemoryLoadingThePicture, false, Start::Plain, true},
    {"KeysDuringAThreeSecondSound", KeysDuringASound, true},
    {.name = "SetupDialogOpen", .run = SecondLockWhileTheSetupDialogIsOpen, .before = OpenSetupDialog},
    {"GrabsBrokenByTheServersKey", [](Lock& t) { GrabsTakenAway(t, TakenAway::kUngrabKey, false); }},
    {"GrabsBrokenAgainAfterAChildRestart", [](Lock& t) { GrabsTakenAway(t, TakenAway::kUngrabKey, true); }},
    {"ConnectionClosedByTheServersKey", [](Lock& t) { GrabsTakenAway(t, TakenAway::kClearGrabKey, false); }},
    {"ConnectionClosedAgainAfterAChildRestart",
     [](Lock& t) { GrabsTakenAway(t, TakenAway::kClearGrabKey, true); }},
    {"XkillOfTheCover", [](Lock& t) { GrabsTakenAway(t, TakenAway::kXkillOfTheCover, false); }},
    {.name = "TwoXScreens", .run = SecondScreen, .twoScreens = true},
    {.name = "WithoutTheGuardBinary", .run = WithoutTheGuard, .withoutGuard = true},
    {"PictureTakesOverItsDecoder", [](Lock& t) { PictureTakesOverItsDecoder(t, false); }, false,
     Start::PictureTakesOver},
    {"PictureTakesOverItsDecoderWithoutLandlock", [](Lock& t) { PictureTakesOverItsDecoder(t, true); }, false,
     Start::PictureTakesOverWithoutLandlock},
    {"KeysSentByAnotherClientToThePrompt", SentKeysAtThePrompt},
    {"WorkingDirectoryDeletedBeforeTheStart", [](Lock&) {}, false, Start::InADeletedDirectory},
    {"ATightSoftMemoryLimit",
     [](Lock& t) {
       EXPECT_GT(t.child(Child::Pictures), 0) << "no lock guard: " << t.mural->output();
     },
     false, Start::UnderATightSoftMemoryLimit},
    {"WorkingDirectoryDeletedDuringTheLock", WorkingDirectoryDeleted, false, Start::InAWorkingDirectory},
    {"SettingsFileDeleted",
     [](Lock& t) { SettingsFileReplaced(t, [](const auto& f) { std::filesystem::remove(f); }); }},
    {"SettingsFileEmptied", [](Lock& t) { SettingsFileReplaced(t, [](const auto& f) { e2e::WriteFile(f, ""); }); }},
    {"SettingsFileUnreadable",
     [](Lock& t) { SettingsFileReplaced(t, [](const auto& f) { chmod(f.c_str(), 0); }); }},
    {"SettingsFileADirectory", [](Lock& t) {
       SettingsFileReplaced(t, [](const auto& f) {
         std::filesystem::remove(f);
         std::filesystem::create_directory(f);
       });
     }},
    {"SettingsFileAFifo", [](Lock& t) {
       SettingsFileReplaced(t, [](const auto& f) {
         std::filesystem::remove(f);
         mkfifo(f.c_str(), 0600);
       });
     }},
    {"SettingsFileALinkToAnotherPassword", ReplaceWithAnotherPassword},
    {"SigstopOfEachChild", [](Lock& t) { StopEachChild(t, SIGSTOP); }},
    {"SigtstpOfEachChild", [](Lock& t) { StopEachChild(t, SIGTSTP); }},
    {"PasswordCheckHangs", PasswordCheckHangs, false, Start::PasswordCheckHangsOnce},
};

TEST_P(Lock, HoldsUntilTheRightPassword) {
  std::get<0>(GetParam()).run(*this);
  expectLockedThenOpenOnlyByThePassword();
}

INSTANTIATE_TEST_SUITE_P(Attacks, Lock,
                         ::testing::Combine(::testing::ValuesIn(kAttacks), ::testing::Values(false, true)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_Openbox" : "_BareServer");
                         });

// The guard is the one process that must not die: killed, it leaves the
// desktop as it was, and the rest of the program goes with it.
class LockGuard : public e2e::Test {};

TEST_F(LockGuard, KilledItLeavesTheDesktopOpenAndTakesTheRestWithIt) {
  sandbox.writeBmp("pics/show.bmp", kPicture, kPicture, kRed);
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"GFile", "show.bmp"},
                         {"PwdEnabled", "-1"},
                         {"PwdCurrent", kPassword}});
  e2e::Process& mural = start({"/S"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kRed) == kPicture * kPicture; }, kShowTimeout));
  kill(mural.pid(), SIGKILL);
  EXPECT_EQ(mural.waitForExit(), -SIGKILL);
  EXPECT_TRUE(e2e::WaitUntil([&] { return GroupGone(mural.pid()); }));
  EXPECT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kStandInGrey) > 0; }));
  EXPECT_TRUE(display.canGrabKeyboard());
}

// No window manager sees the lock's windows: the prompt stands in the middle
// of the screen without a frame, whether or not a manager runs.
class LockPrompt : public e2e::Test, public ::testing::WithParamInterface<bool> {
 public:
  LockPrompt() : e2e::Test(e2e::ScreenSize{1280, 1024}) {}

 protected:
  // The lock started with its picture up, and a key pressed past the
  // forgiven first movement: the prompt is on its way.
  void startAndPressAKey() {
    if (GetParam()) useWindowManager();
    sandbox.writeBmp("pics/show.bmp", kPicture, kPicture, kRed);
    sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                           {"GFile", "show.bmp"},
                           {"PwdEnabled", "-1"},
                           {"PwdCurrent", kPassword}});
    start({"/S"});
    ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels(kRed) == kPicture * kPicture; }, kShowTimeout));
    std::this_thread::sleep_for(1500ms);  // past the forgiven first movement
    display.key("a");
  }
};

TEST_P(LockPrompt, IsCentredOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(startAndPressAKey());
  std::optional<WindowInfo> prompt;
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        for (const WindowInfo& w : display.windows())
          if (w.name == "Password" && display.countPixels(kRed, w.geometry) > 1000) prompt = w;
        return prompt.has_value();
      },
      kShowTimeout))
      << "no prompt";
  const e2e::Rect screen = display.screen();
  EXPECT_NEAR(prompt->geometry.x, (screen.width - prompt->geometry.width) / 2, 1);
  EXPECT_NEAR(prompt->geometry.y, (screen.height - prompt->geometry.height) / 2, 1);
  EXPECT_EQ(prompt->frame, prompt->geometry) << "the prompt has a frame";
}

// Under the guard no window manager frames the prompt and the notice: each
// draws its own classic caption bar, white on navy. The notice's Ok has the
// 3-D bevel and, as the default button, the dark outline.
TEST_P(LockPrompt, PromptAndNoticeDrawTheirCaptionsAndTheNoticesOkItsBevel) {
  ASSERT_NO_FATAL_FAILURE(startAndPressAKey());
  auto shown = [&](const std::string& name) {
    std::optional<WindowInfo> found;
    EXPECT_TRUE(e2e::WaitUntil([&] {
      for (const WindowInfo& w : display.windows())
        if (w.name == name) found = w;
      return found && display.countPixels({0, 0, 128}, {found->geometry.x, found->geometry.y,
                                                         found->geometry.width, kOwnCaption - 1}) > 0;
    }, kShowTimeout)) << "no " << name;
    return found.value_or(WindowInfo{});
  };
  auto expectCaptionBar = [&](const WindowInfo& w) {
    const e2e::Rect bar{w.geometry.x, w.geometry.y, w.geometry.width, kOwnCaption - 1};
    const long navy = display.countPixels({0, 0, 128}, bar), white = display.countPixels(e2e::kWhite, bar);
    EXPECT_GT(navy, bar.width * bar.height * 3 / 4) << w;
    EXPECT_GT(white, 20) << "no caption text: " << w;
  };
  expectCaptionBar(shown("Password"));
  display.type("wrong");
  display.key("Return");
  const WindowInfo notice = shown("Bad Password!");
  expectCaptionBar(notice);
  std::this_thread::sleep_for(300ms);
  // Ok: 1500, 870, 1215 x 405 twips, at 15 twips a pixel, below the bar.
  const int left = notice.geometry.x + 100, right = left + 80, middle = notice.geometry.y + kOwnCaption + 58 + 13;
  const e2e::Rgb grey{128, 128, 128};
  EXPECT_EQ(display.pixel(left, middle), kBlack);
  EXPECT_EQ(display.pixel(left + 1, middle), kBlack) << "no dark outline";
  EXPECT_EQ(display.pixel(left + 2, middle), e2e::kWhite) << "no light edge";
  EXPECT_EQ(display.pixel(right, middle), kBlack);
  EXPECT_EQ(display.pixel(right - 1, middle), kBlack) << "no dark outline";
  EXPECT_EQ(display.pixel(right - 2, middle), grey) << "no shadow";
}

INSTANTIATE_TEST_SUITE_P(Desktops, LockPrompt, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Openbox" : "BareServer"; });

// On a display of two X screens the saver and the prompt show on the screen
// the pointer is on, here the second, and the first stays black.
class LockOnTwoScreens : public e2e::Test {
 public:
  LockOnTwoScreens() : e2e::Test(e2e::ScreenSize{1024, 768}, e2e::ScreenSize{800, 600}) {}
};

TEST_F(LockOnTwoScreens, ShowsThePromptOnTheScreenOfThePointer) {
  const e2e::StandIn second(display, kStandInGrey, 1);
  constexpr e2e::Rgb kGreen{0, 200, 0};  // not the prompt's red
  sandbox.writeBmp("pics/show.bmp", kPicture, kPicture, kGreen);
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"GFile", "show.bmp"},
                         {"PwdEnabled", "-1"},
                         {"PwdCurrent", kPassword}});
  display.xdotool({"mousemove", "--screen", "1", "400", "300"});
  ASSERT_EQ(display.pointerScreen(), 1);
  e2e::Process& mural = start({"/S"});
  const auto count = [&](e2e::Rgb colour, int screen) {
    return display.capture(display.screen(screen), screen).count(colour);
  };
  const auto blackFirst = [&] { return count(kBlack, 0) == long(display.width()) * display.height(); };
  ASSERT_TRUE(e2e::WaitUntil([&] { return count(kGreen, 1) == kPicture * kPicture; }, kShowTimeout))
      << "no saver on the second screen";
  EXPECT_TRUE(blackFirst()) << "the first screen is not black at the saver";
  std::this_thread::sleep_for(1500ms);  // past the forgiven first movement
  display.key("a");
  ASSERT_TRUE(e2e::WaitUntil([&] { return count(kRed, 1) > 1000; }, kShowTimeout))
      << "no prompt on the second screen";
  EXPECT_TRUE(blackFirst()) << "the first screen is not black at the prompt";
  display.type(kPassword);
  display.key("Return");
  EXPECT_EQ(mural.waitForExit(15s), 0);
  EXPECT_EQ(standIn.keyPresses(), std::vector<std::string>{});
}

// xss-lock --transfer-sleep-lock: the descriptor it passes holds off the
// system's sleep, and is closed only once the screen is locked.
class SleepLock : public e2e::Test, public ::testing::WithParamInterface<bool> {};

TEST_P(SleepLock, IsClosedOnlyOnceTheScreenIsCovered) {
  const bool protection = GetParam();
  sandbox.writeBmp("pics/show.bmp", kPicture, kPicture, kRed);
  sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
                         {"GFile", "show.bmp"},
                         {"PwdEnabled", protection ? "-1" : "0"},
                         {"PwdCurrent", kPassword}});
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  e2e::Process& mural = start({"/S"}, {{"XSS_SLEEP_LOCK_FD", "3"}}, {}, ends[1]);
  close(ends[1]);
  pollfd closed{ends[0], POLLIN, 0};
  ASSERT_EQ(poll(&closed, 1, 15000), 1) << "the descriptor was never closed";
  // At the moment it closed, the keyboard is held; with the guard, its
  // cover is up too (black by its background, before anything paints).
  EXPECT_FALSE(display.canGrabKeyboard());
  if (protection) {
    EXPECT_EQ(display.countPixels(kStandInGrey), 0);
  }
  close(ends[0]);
  EXPECT_TRUE(mural.running());
}

INSTANTIATE_TEST_SUITE_P(SleepLock, SleepLock, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderTheGuard" : "WithoutProtection"; });

}  // namespace
