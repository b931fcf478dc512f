// The end-to-end test harness: runs the real executable under a private X
// server and looks at what it does.
//
//   e2e::Display   a private Xvfb (its own display number), plus helpers that
//                  read the screen, list windows, ask for the pointer, try a
//                  keyboard grab and drive input through xdotool
//   e2e::StandIn   a grey, focused window covering the screen that records
//                  every key it receives ("did a key leak past the saver?")
//   e2e::HostWindow  a window standing for a host screen saver's, to draw into
//   e2e::Sandbox   a private HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and drive C,
//                  with helpers for the settings file and for picture files
//   e2e::Process   a started program: running?, wait for its exit, its output;
//                  killed with its whole process group when it goes
//   e2e::Test      a gtest fixture that bundles the four for one test
//
// Nothing started here outlives the test: every child process asks the
// kernel to kill it when the test process dies (also when the test is killed
// or crashes), and the destructors stop what is still running.
//
// The Xlib headers are kept out of this file on purpose: their macros (None,
// Bool, Status, True, ...) clash with Qt and gtest in the tests that include it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

struct _XDisplay;

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- basics --

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
// The stand-in's colour: a grey that no part of the program draws (the 3-D
// controls use 128 and 192 greys), so any pixel of it is the stand-in showing.
inline constexpr Rgb kStandInGrey{100, 100, 100};

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
std::ostream& operator<<(std::ostream& out, const Point& point);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rect& rect);

// Polls `done` every 20 ms until it returns true or `timeout` has passed;
// returns its last answer. It is checked once more at the deadline.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = 5s);

// A living child of `parent`, read from /proc; 0 when it has none.
pid_t ChildOf(pid_t parent);

// The lock guard's two children: the picture child (the only process of the
// program that sets no-new-privileges) and the prompt child.
enum class LockChild { Pictures, Prompt };
// The living child of the guard `guard` playing that part; 0 when none runs.
pid_t LockChildOf(pid_t guard, LockChild which);

// A picture read back from the screen, 8 bits per channel.
struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row by row, top row first
  Rgb at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  long count(Rgb colour) const;
  // True when every pixel outside `inside` is `colour`.
  bool allOutside(Rgb colour, const Rect& inside) const;
  // Writes a binary PPM (P6); any image viewer opens it. False on failure.
  bool savePpm(const std::filesystem::path& file) const;
};

// A mapped top-level window. Without a window manager it is a child of the
// root window; under one (Display::startWindowManager) it is the client
// window inside the manager's frame, and `frame` is that frame.
struct WindowInfo {
  unsigned long id = 0;
  std::string name;  // _NET_WM_NAME, else WM_NAME, else ""
  Rect geometry;     // in root coordinates, without the border
  Rect frame;        // the frame around it, or the same as geometry when none
  bool overrideRedirect = false;
  pid_t pid = 0;     // _NET_WM_PID when the client set it (Qt does), else 0
};

// The size hints a client gave the window manager (WM_NORMAL_HINTS); a
// size of 0 means the hint is not set.
struct SizeHints {
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};
std::ostream& operator<<(std::ostream& out, const WindowInfo& window);

// -------------------------------------------------------------- Display --

// A private Xvfb: `Xvfb :n -screen 0 WxHx24 -noreset -nolisten tcp` on a
// display number with no socket and no lock file (with a second X screen,
// `-screen 1 WxHx24` too, which the calls below reach by its number); when another process takes
// the same number at the same moment, the next one is tried, so test
// processes can start side by side. Throws std::runtime_error when no server
// can be started.
class Display {
 public:
  explicit Display(int width = 1024, int height = 768, int secondWidth = 0, int secondHeight = 0);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  int number() const { return number_; }
  std::string name() const { return ":" + std::to_string(number_); }  // for DISPLAY
  // Starts openbox on this server and waits until it manages windows; it
  // is stopped before the server. Throws std::runtime_error when it does not
  // come up. The stand-in is override-redirect, so the manager leaves it be.
  void startWindowManager();
  bool hasWindowManager() const { return windowManagerPid_ > 0; }

  int width() const { return width_; }
  int height() const { return height_; }
  Rect screen() const { return {0, 0, width_, height_}; }
  // The X screens: 1, or 2 with a second one; the size of screen `number`.
  int screenCount() const { return secondWidth_ > 0 ? 2 : 1; }
  Rect screen(int number) const { return number == 0 ? screen() : Rect{0, 0, secondWidth_, secondHeight_}; }
  pid_t serverPid() const { return serverPid_; }
  // The harness's own Xlib connection (for a test that needs raw Xlib).
  _XDisplay* connection() const { return connection_; }

  // --- the screen, read from the root window (what is actually shown) ---
  Image capture(Rect area, int screenNumber = 0) const;
  Image capture() const { return capture(screen()); }
  Rgb pixel(int x, int y) const;
  long countPixels(Rgb colour, Rect area) const;
  long countPixels(Rgb colour) const { return countPixels(colour, screen()); }
  // Saves the whole screen as a PPM for looking at; false on failure.
  bool screenshot(const std::filesystem::path& file) const;

  // --- windows, pointer, grabs ---
  std::vector<WindowInfo> windows() const;  // mapped top-level windows, bottom first
  // The mapped windows that cover the whole screen.
  std::vector<WindowInfo> fullScreenWindows() const;
  // A window property of 32-bit items (CARDINAL, ATOM, WINDOW, or a struct
  // of them such as _MOTIF_WM_HINTS); empty when the window has none.
  std::vector<unsigned long> property32(unsigned long window, const std::string& name) const;
  // The names of the atoms in an ATOM-list property (_NET_WM_WINDOW_TYPE,
  // _NET_WM_STATE, _NET_WM_ALLOWED_ACTIONS).
  std::vector<std::string> atomList(unsigned long window, const std::string& name) const;
  SizeHints sizeHints(unsigned long window) const;
  // WM_TRANSIENT_FOR, or 0.
  unsigned long transientFor(unsigned long window) const;
  Point pointer() const;
  // The number of the X screen the pointer is on.
  int pointerScreen() const;
  // XGrabKeyboard on the root window from the harness's own connection: the
  // grab status (0 = GrabSuccess, 1 = AlreadyGrabbed, 2 = GrabInvalidTime,
  // 3 = GrabNotViewable, 4 = GrabFrozen). A grab that succeeds is released
  // at once.
  int tryGrabKeyboard() const;
  bool canGrabKeyboard() const { return tryGrabKeyboard() == 0; }

  // --- input through xdotool (XTEST); each returns true when xdotool succeeded ---
  bool xdotool(const std::vector<std::string>& args) const;
  bool key(const std::string& keys) const;  // "a", "Escape", "ctrl+c", "a b c"
  bool type(const std::string& text) const;
  bool mouseMove(int x, int y) const;
  bool click(int button = 1) const;

 private:
  int width_, height_;
  int secondWidth_, secondHeight_;
  int number_ = -1;
  pid_t serverPid_ = -1;
  pid_t windowManagerPid_ = -1;
  std::filesystem::path windowManagerHome_;
  _XDisplay* connection_ = nullptr;
};

// -------------------------------------------------------------- StandIn --

// A window of the harness's own, on its own connection: mapped, focused,
// override-redirect, covering the screen (X screen `screenNumber`) in kStandInGrey. It stands for the
// user's desktop behind the saver: the root window is black, so without it a
// test that the screen is covered, or that no key leaks, could not fail.
class StandIn {
 public:
  explicit StandIn(const Display& display, Rgb colour = kStandInGrey, int screenNumber = 0);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  unsigned long window() const { return window_; }
  Rgb colour() const { return colour_; }
  // Gives the stand-in the input focus again (e.g. after another window took it).
  void focus();
  // Every key press the stand-in received so far, as key symbol names
  // ("a", "Escape", "Return"), oldest first.
  std::vector<std::string> keyPresses();
  // True when the input focus is on the stand-in.
  bool hasFocus();

 private:
  void drain();
  _XDisplay* connection_ = nullptr;
  unsigned long window_ = 0;
  Rgb colour_;
  std::vector<std::string> keys_;
};

// ----------------------------------------------------------- HostWindow --

// A plain window of the harness's own, on its own connection, standing for
// the window a host screen saver (or its settings' preview) gives a hack to
// draw into: mapped, override-redirect, filled with `colour`.
class HostWindow {
 public:
  HostWindow(const Display& display, Rect geometry, Rgb colour);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  unsigned long window() const { return window_; }
  Rect geometry() const { return geometry_; }
  void resize(int width, int height);
  void destroy();

 private:
  _XDisplay* connection_ = nullptr;
  unsigned long window_ = 0;
  Rect geometry_;
};

// -------------------------------------------------------------- pictures --

// A bottom-up 24-bit Windows bitmap (BITMAPINFOHEADER, rows padded to four
// bytes), coloured pixel by pixel; (0,0) is the top-left pixel.
std::string BmpBytes(int width, int height, const std::function<Rgb(int x, int y)>& colourAt);
std::string BmpBytes(int width, int height, Rgb colour);
// A wave file of silence: PCM, mono, 8 bits, 8000 samples a second.
std::string SilentWaveBytes(int seconds);
void WriteFile(const std::filesystem::path& file, const std::string& bytes);
// Puts something that is no regular file where `file` should be, in place of
// whatever is there: "fifo" (a named pipe, whose open waits for a writer),
// "device" (a link to /dev/zero) or "folder". False when it cannot.
bool PutNoFile(const std::filesystem::path& file, const std::string& kind);
std::optional<std::string> ReadFile(const std::filesystem::path& file);
// Copies the program (the executable and its toolkit part, which it loads
// from beside itself) into `folder`, without the lock guard; the copied
// executable's path.
std::filesystem::path CopyProgram(const std::filesystem::path& folder);

// -------------------------------------------------------------- Sandbox --

using KeyValues = std::vector<std::pair<std::string, std::string>>;

// A private temporary tree, removed on destruction (kept when the variable
// MURAL_E2E_KEEP is set, for looking at it afterwards):
//   home/      HOME
//   config/    XDG_CONFIG_HOME (the settings file: config/mural/mural.ini)
//   runtime/   XDG_RUNTIME_DIR, mode 0700 (the single-copy lock lives here)
//   c/         MURAL_DRIVE_C: drive C: of the program, so "C:\pics" is c/pics
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path configHome() const { return root_ / "config"; }
  std::filesystem::path runtimeDir() const { return root_ / "runtime"; }
  std::filesystem::path driveC() const { return root_ / "c"; }

  // The Windows-style name the program uses for a host path under drive C:
  // driveC()/pics/a.bmp is "C:\pics\a.bmp", driveC() itself "C:\".
  std::string winPath(const std::filesystem::path& hostPath) const;
  // A directory under drive C (created with its parents); returns its host path.
  std::filesystem::path makeDir(const std::filesystem::path& relative) const;
  // A bitmap file under drive C (directories created); returns its host path.
  std::filesystem::path writeBmp(const std::filesystem::path& relative, int width, int height,
                                 Rgb colour) const;
  std::filesystem::path writeBmp(const std::filesystem::path& relative, int width, int height,
                                 const std::function<Rgb(int x, int y)>& colourAt) const;

  // --- the settings file ---
  std::filesystem::path settingsFile() const { return configHome() / "mural" / "mural.ini"; }
  // Writes "[MURAL]" and one "key=value" line per pair, in order, LF line ends.
  void writeSettings(const KeyValues& keys) const;
  // Writes the file exactly as given (for odd files: CRLF, comments, garbage).
  void writeSettingsRaw(const std::string& bytes) const;
  // The file's bytes; nullopt when there is no such file.
  std::optional<std::string> readSettingsRaw() const;
  // A key's value in section MURAL (both matched ignoring case, the first match
  // wins, blanks around the value trimmed); nullopt when file or key is missing.
  std::optional<std::string> setting(const std::string& key) const;

  // The environment a program started in this sandbox on `display` gets on top
  // of the test's own: DISPLAY, HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR,
  // MURAL_DRIVE_C, SDL_AUDIODRIVER=dummy, QT_QPA_PLATFORM=xcb.
  std::map<std::string, std::string> environment(const Display& display) const;

 private:
  std::filesystem::path root_;
};

// -------------------------------------------------------------- Process --

struct ProcessOptions {
  std::filesystem::path executable = MURAL_EXE;
  std::vector<std::string> args;
  // Set on top of the test's environment; an empty value removes the variable.
  std::map<std::string, std::string> environment;
  std::filesystem::path workingDir;  // empty: the test's own
  std::filesystem::path outputFile;  // stdout and stderr go here; empty: /dev/null
  int passFd = -1;                   // handed to the program as descriptor 3
};

// A started program, in a process group of its own. On destruction it and
// its group are killed (SIGKILL) and reaped. Throws std::runtime_error when
// it cannot be started at all (fork fails); an executable that cannot be run
// shows as a process that exited with status 127.
class Process {
 public:
  explicit Process(ProcessOptions options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit status once it has ended within `timeout`: the exit code, or
  // minus the signal number when a signal ended it; nullopt while it runs.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = 5s);
  // Same, without waiting.
  std::optional<int> exitStatus();
  // Sends `signal` to the whole process group.
  void signal(int signal);
  // Everything it wrote to stdout and stderr so far.
  std::string output() const;
  const ProcessOptions& options() const { return options_; }

 private:
  ProcessOptions options_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a command to its end (killed after `timeout`); returns its exit status
// as Process::waitForExit does, or nullopt when it had to be killed.
std::optional<int> RunCommand(const std::vector<std::string>& argv,
                              const std::map<std::string, std::string>& environment = {},
                              std::chrono::milliseconds timeout = 10s);

// ----------------------------------------------------------------- Test --

struct ScreenSize {
  int width = 1024, height = 768;
};

// The usual set-up of an end-to-end test: a private display with the stand-in
// on it and a sandbox; no window manager unless the test asks for one. `start` runs the program in the sandbox (working
// directory drive C's root unless given). When the test fails, TearDown
// prints each started program's output and saves a screenshot next to the
// test executable's working directory.
//
//   class SaverTest : public e2e::Test {};
//   TEST_F(SaverTest, KeyEndsIt) {
//     sandbox.writeBmp("pics/red.bmp", 64, 64, {255, 0, 0});
//     sandbox.writeSettings({{"GFileDir", sandbox.winPath(sandbox.driveC() / "pics")},
//                            {"GFile", "red.bmp"}});
//     e2e::Process& mural = start({"/S"});
//     ASSERT_TRUE(e2e::WaitUntil([&] { return display.countPixels({255, 0, 0}) == 64 * 64; }));
//     display.key("a");
//     EXPECT_EQ(mural.waitForExit(), 0);
//     EXPECT_TRUE(standIn.keyPresses().empty());
//   }
class Test : public ::testing::Test {
 protected:
  // A second X screen of size `second` when its width is not 0.
  explicit Test(ScreenSize size = {}, ScreenSize second = {0, 0});
  void TearDown() override;

  // Starts openbox on the display (see Display::startWindowManager) and gives
  // the stand-in the focus back.
  void useWindowManager();

  // `passFd`, when given, is the program's descriptor 3; `executable`, when
  // given, is run instead of the program built here.
  Process& start(const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& extraEnvironment = {},
                 const std::filesystem::path& workingDir = {}, int passFd = -1,
                 const std::filesystem::path& executable = {});

  Display display;
  StandIn standIn;
  Sandbox sandbox;
  std::vector<std::unique_ptr<Process>> processes;
};

}  // namespace e2e
