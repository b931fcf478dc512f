/*
 * Runs a real program on a private X server with a temporary folder for its files, and reads back
 * what it shows, prints and writes. A test owns the server, a plain window standing for the
 * desktop, the folder and the started processes. Programs, the server, the window manager and
 * xdotool all start through SpawnChild() and are reaped through WaitPid(), which hands out an exit
 * status once. Looking goes through Display::capture() and Display::windows(), input through
 * xdotool. Little here is signalled, so most waits poll with WaitUntil().
 */
#include "tests/support/e2e.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

// POSIX leaves it to the program to declare this variable; BuildEnvironment() walks it.
extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

// ------------------------------------------------------------ printing --

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  // Without the casts a stream would write an 8-bit value as a character, 65 as "A" for instance.
  return out << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}
std::ostream& operator<<(std::ostream& out, const Point& p) {
  return out << "(" << p.x << "," << p.y << ")";
}
std::ostream& operator<<(std::ostream& out, const Rect& r) {
  // The usual X notation: 640 wide, 480 high at (10,20) prints as 640x480+10+20.
  return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}
std::ostream& operator<<(std::ostream& out, const WindowInfo& w) {
  // The stream keeps its number base, so std::dec is needed or the geometry and the pid would come
  // out in hexadecimal.
  return out << "window 0x" << std::hex << w.id << std::dec << " \"" << w.name << "\" "
             << w.geometry << (w.overrideRedirect ? " override-redirect" : "") << " pid "
             << w.pid;
}

// Asks `done` about every 20 ms and once more after the deadline, so a condition that came true
// during the last sleep still counts and a zero timeout still asks once. The time `done` itself
// takes is not cut short.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

namespace {

// A living child of `parent` for which `wanted` holds, read from
// /proc/PID/status (its parent, its state, its NoNewPrivs flag); 0 when none.
pid_t LivingChild(pid_t parent, const std::function<bool(bool confined)>& wanted) {
  // When several children match, the last one in the directory's order is returned, so a caller
  // that needs a certain one has to narrow `wanted`.
  pid_t found = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = pid_t(std::atol(entry->d_name));
    // Entries such as "self" or "meminfo" are not numbers; atol turns them into 0.
    if (pid <= 0) continue;
    std::ifstream status("/proc/" + std::string(entry->d_name) + "/status");
    // A process that ends between the listing and this read gives no lines; its ppid stays 0 and
    // matches no real parent.
    pid_t ppid = 0;
    bool confined = false, zombie = false;
    for (std::string line; std::getline(status, line);) {
      // The offsets skip the labels, 5 characters for "PPid:" and 11 for "NoNewPrivs:"; atol skips
      // the tab behind them.
      if (line.rfind("PPid:", 0) == 0) ppid = pid_t(std::atol(line.c_str() + 5));
      if (line.rfind("NoNewPrivs:", 0) == 0) confined = std::atol(line.c_str() + 11) == 1;
      // A child that has ended stays listed as "State: Z (zombie)" until its parent reaps it, and
      // must not be taken for a living one.
      if (line.rfind("State:", 0) == 0) zombie = line.find('Z') != std::string::npos;
    }
    if (ppid == parent && !zombie && wanted(confined)) found = pid;
  }
  closedir(proc);
  return found;
}

}  // namespace

// The two kinds of child are told apart by the NoNewPrivs flag: Pictures asks for the one that has
// it set, another value for one that has not.
pid_t LockChildOf(pid_t guard, LockChild which) {
  return LivingChild(guard, [which](bool confined) { return confined == (which == LockChild::Pictures); });
}

pid_t ChildOf(pid_t parent) {
  return LivingChild(parent, [](bool) { return true; });
}

// ------------------------------------------------------------ children --
//
// Every child is started the same way: its own environment and standard
// streams, every other descriptor of the test closed (the harness's X
// connections must not leak into the program), and PR_SET_PDEATHSIG so that
// the kernel kills it when the test process dies, however it dies.

namespace {

// Both markers are negative, so they cannot be mistaken for an open descriptor.
constexpr int kInherit = -2;  // keep the test's own stream
constexpr int kDevNull = -1;

// The descriptors are borrowed: SpawnChild() does not close them in the parent, so whoever opened
// them closes them after the call.
struct Spawn {
  std::vector<std::string> argv;
  std::map<std::string, std::string> environment;  // on top of ours; "" removes
  fs::path workingDir;
  int stdoutFd = kDevNull;
  int stderrFd = kInherit;
  int passFd = -1;  // handed to the child as descriptor 3
  // Needed when KillAndReap() is to be called with wholeGroup, which signals the group that bears
  // the child's pid.
  bool ownProcessGroup = false;
  int deathSignal = SIGKILL;  // what the child gets when the test dies
};

// A name in `overrides` is first dropped from the inherited entries and then added anew unless its
// value is empty. So {"DISPLAY", ""} removes DISPLAY, and no name that is overridden appears
// twice.
std::vector<std::string> BuildEnvironment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (!overrides.contains(name)) result.push_back(text);
  }
  for (const auto& [name, value] : overrides)
    if (!value.empty()) result.push_back(name + "=" + value);
  return result;
}

// Moves `from` onto descriptor `to` in the child, clearing close-on-exec.
void MoveFd(int from, int to) {
  // dup2 of a descriptor onto itself changes nothing and would leave close-on-exec set, so exec
  // would close it. A real dup2 copy starts with the flag clear.
  if (from == to)
    fcntl(to, F_SETFD, 0);
  else
    dup2(from, to);
}

// Returns the child's pid, or -1 when fork fails. A program that cannot be executed is no error
// here: the child ends with status 127, which the caller meets when it waits.
pid_t SpawnChild(const Spawn& spawn) {
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> envStrings = BuildEnvironment(spawn.environment);
  std::vector<char*> envp;
  // The pointers lead into the strings of envStrings, as those of argv do into argStrings, so
  // neither vector may change from here to the exec.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = spawn.argv;
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string cwd = spawn.workingDir.string();
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  // Taken before fork so that the child can compare it with getppid().
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid != 0) {
    if (devNull >= 0) close(devNull);
    return pid;  // the parent, or -1
  }
  // The child leads a group with its own pid as number, so kill(-pid) also reaches the processes
  // it starts, unless they leave the group.
  if (spawn.ownProcessGroup) setpgid(0, 0);
  // The kernel sends the signal when the parent dies after this call; a parent that died earlier
  // is caught by the getppid() check on the next line.
  prctl(PR_SET_PDEATHSIG, spawn.deathSignal);
  if (getppid() != parent) _exit(127);  // the test died before prctl
  MoveFd(devNull, 0);
  MoveFd(spawn.stdoutFd == kDevNull ? devNull : spawn.stdoutFd, 1);
  // With kInherit descriptor 2 is left as fork copied it, so complaints appear in the test's own
  // output.
  if (spawn.stderrFd != kInherit) MoveFd(spawn.stderrFd == kDevNull ? devNull : spawn.stderrFd, 2);
  int firstToClose = 3;
  if (spawn.passFd >= 0) {
    // Standard streams are in place by now, so descriptor 3 can be overwritten here without harm
    // to them, even if /dev/null was opened under that number.
    MoveFd(spawn.passFd, 3);
    firstToClose = 4;
  }
  // Closes all from 3 up, or from 4 when a descriptor is passed on, including the originals of
  // those just moved.
  close_range(firstToClose, ~0U, 0);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
  // A name without a slash, such as "Xvfb", is looked up in PATH.
  execvpe(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Puts both ways to end into one number: exit(3) gives 3, death by SIGKILL gives -9. A negative
// result thus stands for a signal and cannot equal an expected exit status.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

// Reaps `pid` when it ends within `timeout`.
std::optional<int> WaitPid(pid_t pid, std::chrono::milliseconds timeout) {
  // No value means that the child still runs. The deadline is looked at after waitpid, so a
  // timeout of 0 ms still asks once, which Process::exitStatus() relies on.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // This reaps the child, and the kernel gives the status once. A later call for the same pid
    // would fail and return -1, so callers that ask again must keep the first answer.
    if (done == pid) return DecodeStatus(status);
    if (done < 0 && errno != EINTR) return -1;  // not our child (any more)
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
}

// With wholeGroup the pid is negated, which addresses a process group; the child must have been
// spawned with ownProcessGroup. The wait afterwards keeps it from staying behind as a zombie.
void KillAndReap(pid_t pid, bool wholeGroup) {
  kill(wholeGroup ? -pid : pid, SIGKILL);
  WaitPid(pid, 10s);
}

// Xlib's default error handler ends the process, and a window that vanishes
// between listing and asking for its name is normal here. Errors are ignored:
// each call that cares checks its own result.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

// Xlib has one error handler for the whole process, so a static sets it once, however many
// displays are made.
void InstallXErrorHandler() {
  static const bool installed = [] {
    XSetErrorHandler(IgnoreXError);
    return true;
  }();
  (void)installed;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  // The child wrote through a copy of this descriptor and both share one file position, which now
  // stands at the end; without the seek nothing would be read.
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  return text;
}

}  // namespace

// Gives the decoded exit status, or no value when fork failed or the time ran out; in the latter
// case the command is killed and reaped first. Its standard output is thrown away, its standard
// error goes to the test's.
std::optional<int> RunCommand(const std::vector<std::string>& argv,
                              const std::map<std::string, std::string>& environment,
                              std::chrono::milliseconds timeout) {
  Spawn spawn;
  spawn.argv = argv;
  spawn.environment = environment;
  const pid_t pid = SpawnChild(spawn);
  if (pid < 0) return std::nullopt;
  if (auto status = WaitPid(pid, timeout)) return status;
  KillAndReap(pid, false);
  return std::nullopt;
}

// -------------------------------------------------------------- Display --

namespace {

// These are the places X servers use by custom: display 20 has the socket /tmp/.X11-unix/X20 and
// the lock /tmp/.X20-lock.
fs::path SocketOf(int display) { return "/tmp/.X11-unix/X" + std::to_string(display); }
fs::path LockOf(int display) { return "/tmp/.X" + std::to_string(display) + "-lock"; }

// The pid written in a display's lock file, or -1.
pid_t LockOwner(int display) {
  const auto text = ReadFile(LockOf(display));
  if (!text) return -1;
  try {
    // The number is padded with blanks, which stol skips. A lock file that is still empty makes it
    // throw and counts as having no owner yet.
    return pid_t(std::stol(*text));
  } catch (const std::exception&) {
    return -1;
  }
}

// A display is free when no server holds it: no socket and no lock file, or
// a lock left by a server that was killed (the next server removes it).
bool IsFree(int display) {
  const pid_t owner = LockOwner(display);
  // Signal 0 sends nothing and only tests whether the process exists. Just ESRCH proves it gone;
  // EPERM would mean a living server of another user, whose display is taken.
  if (owner > 0) return kill(owner, 0) != 0 && errno == ESRCH;
  return !fs::exists(SocketOf(display)) && !fs::exists(LockOf(display));
}

}  // namespace

// Starts Xvfb on the first free number it finds and connects to it, or throws with the server's
// own log. With secondWidth above 0 the server gets a second screen, number 1.
Display::Display(int width, int height, int secondWidth, int secondHeight)
    : width_(width), height_(height), secondWidth_(secondWidth), secondHeight_(secondHeight) {
  InstallXErrorHandler();
  // The server's complaints go to an unlinked file, shown if it fails to start.
  char logName[] = "/tmp/mural-e2e-xvfb-XXXXXX";
  const int log = mkostemp(logName, O_CLOEXEC);
  // The name goes at once while the open descriptor keeps the file alive, so nothing is left in
  // /tmp however the test ends.
  if (log >= 0) unlink(logName);

  // Two test processes may pick the same free display at once: the server
  // takes its lock atomically and the loser ends, so then the next number is
  // tried. Each process starts its search somewhere else to make that rare.
  constexpr int kFirst = 20, kCount = 980;
  // Process 12345 has offset 12345 % 980 = 585 and tries display 605 first. The search wraps
  // round, so it stays within 20 to 999.
  const int offset = int(getpid() % kCount);
  for (int attempt = 0; attempt < kCount && connection_ == nullptr; ++attempt) {
    const int candidate = kFirst + (offset + attempt) % kCount;
    if (!IsFree(candidate)) continue;
    Spawn spawn;
    spawn.argv = {"Xvfb", ":" + std::to_string(candidate), "-screen", "0",
                  std::to_string(width) + "x" + std::to_string(height) + "x24",
                  "-noreset", "-nolisten", "tcp"};
    if (secondWidth > 0)
      spawn.argv.insert(spawn.argv.begin() + 5,
                        {"-screen", "1", std::to_string(secondWidth) + "x" + std::to_string(secondHeight) + "x24"});
    spawn.stderrFd = log >= 0 ? log : kDevNull;
    spawn.ownProcessGroup = true;
    spawn.deathSignal = SIGTERM;  // so that it removes its lock and socket
    const pid_t pid = SpawnChild(spawn);
    if (pid < 0) break;
    // Ready when the lock is ours (not a server that won the race) and a
    // client can connect.
    const std::string displayName = ":" + std::to_string(candidate);
    bool ended = false;
    WaitUntil(
        [&] {
          // WaitPid() has reaped the server when it gives a status. `ended` records that, so that
          // the pid is not killed below, when it may already belong to another process.
          if (WaitPid(pid, 0ms)) return ended = true;
          // Connecting without this check could reach another test's server that took the same
          // number a moment earlier.
          if (LockOwner(candidate) != pid) return false;
          connection_ = XOpenDisplay(displayName.c_str());
          return connection_ != nullptr;
        },
        20s);
    if (connection_ != nullptr) {
      number_ = candidate;
      serverPid_ = pid;
    } else if (!ended) {
      KillAndReap(pid, true);
      break;  // a server that hangs at start will hang on the next number too
    }
  }
  if (connection_ == nullptr) {
    // Has to be read before the descriptor is closed, as the file no longer has a name to open it
    // by.
    const std::string serverLog = log >= 0 ? ReadAll(log) : "";
    if (log >= 0) close(log);
    throw std::runtime_error("Xvfb did not start: " + serverLog);
  }
  if (log >= 0) close(log);
}

// Takes things down against the order of their start. The connection is closed while the server
// still runs, because Xlib ends the whole process when it finds its server gone. SIGTERM comes
// first so that the server can remove its lock and socket; SIGKILL follows if it has not ended
// after 5 s.
Display::~Display() {
  if (windowManagerPid_ > 0) KillAndReap(windowManagerPid_, true);
  if (!windowManagerHome_.empty()) {
    std::error_code ignored;
    fs::remove_all(windowManagerHome_, ignored);
  }
  if (connection_ != nullptr) XCloseDisplay(connection_);
  if (serverPid_ <= 0) return;
  kill(serverPid_, SIGTERM);
  if (!WaitPid(serverPid_, 5s)) KillAndReap(serverPid_, true);
}

Image Display::capture(Rect area, int screenNumber) const {
  // The root window's contents are what the screen shows (no compositor here).
  const Rect whole = screen(screenNumber);
  // The area is cut to the screen, because XGetImage fails for a part outside it. An area at x =
  // -10 that is 30 wide becomes 0 to 20, so the image is 20 wide and its pixel (0,0) is the
  // screen's left edge.
  const int x0 = std::clamp(area.x, 0, whole.width), y0 = std::clamp(area.y, 0, whole.height);
  const int x1 = std::clamp(area.x + area.width, 0, whole.width);
  const int y1 = std::clamp(area.y + area.height, 0, whole.height);
  Image image;
  // With nothing left of the area the caller gets an image without pixels, and so it does when
  // XGetImage fails.
  if (x1 <= x0 || y1 <= y0) return image;
  XImage* raw = XGetImage(connection_, RootWindow(connection_, screenNumber), x0, y0, unsigned(x1 - x0),
                          unsigned(y1 - y0), AllPlanes, ZPixmap);
  if (raw == nullptr) return image;
  image.width = x1 - x0;
  image.height = y1 - y0;
  image.pixels.reserve(std::size_t(image.width) * image.height);
  // Scales a channel of any width to 0..255. With the mask 0xf800 the shift is 11 and max is 31,
  // so a stored 31 gives 255 and a stored 16 gives 16 * 255 / 31 = 131.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0) return std::uint8_t(0);
    const int shift = __builtin_ctzl(mask);
    const unsigned long max = mask >> shift;
    return std::uint8_t(((pixel & mask) >> shift) * 255 / max);
  };
  // Xvfb at depth 24 keeps 32-bit pixels as 0x00RRGGBB: read those directly,
  // which is many times quicker than a call per pixel on a large screen.
  const bool plain32 = raw->bits_per_pixel == 32 && raw->byte_order == LSBFirst &&
                       raw->red_mask == 0xff0000 && raw->green_mask == 0xff00 &&
                       raw->blue_mask == 0xff;
  for (int y = 0; y < image.height && plain32; ++y) {
    // Rows are found through bytes_per_line and not through the width, as a row may be padded at
    // its end.
    const auto* row = reinterpret_cast<const std::uint32_t*>(raw->data + std::size_t(y) * raw->bytes_per_line);
    for (int x = 0; x < image.width; ++x)
      image.pixels.push_back({std::uint8_t(row[x] >> 16), std::uint8_t(row[x] >> 8), std::uint8_t(row[x])});
  }
  // The slow way for other pixel layouts. Just one of the two loops runs, since plain32 is part of
  // both conditions.
  for (int y = 0; y < image.height && !plain32; ++y)
    for (int x = 0; x < image.width; ++x) {
      const unsigned long p = XGetPixel(raw, x, y);
      image.pixels.push_back(
          {channel(p, raw->red_mask), channel(p, raw->green_mask), channel(p, raw->blue_mask)});
    }
  // Frees the pixel data along with the structure, so `raw` must not be read after this.
  XDestroyImage(raw);
  return image;
}

// A point off the screen gives a default Rgb and no error, so the caller has to keep its
// coordinates within the screen.
Rgb Display::pixel(int x, int y) const {
  const Image one = capture({x, y, 1, 1});
  return one.pixels.empty() ? Rgb{} : one.pixels[0];
}

// Counts exact matches; a pixel that differs by 1 in one channel, as at a smoothed edge, is not
// counted.
long Image::count(Rgb colour) const { return long(std::count(pixels.begin(), pixels.end(), colour)); }

// True when each pixel beyond `inside` has exactly this colour; pixels within it are not looked
// at. An image without pixels also gives true, so a caller may have to check that the capture
// worked.
bool Image::allOutside(Rgb colour, const Rect& inside) const {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (!inside.contains(x, y) && at(x, y) != colour) return false;
  return true;
}

bool Image::savePpm(const fs::path& file) const {
  std::ofstream out(file, std::ios::binary);
  // The header is text and the pixels follow as raw bytes, three each, top row first; 255 is the
  // highest channel value.
  out << "P6\n" << width << " " << height << "\n255\n";
  for (const Rgb& p : pixels) out << char(p.r) << char(p.g) << char(p.b);
  return bool(out);
}

long Display::countPixels(Rgb colour, Rect area) const { return capture(area).count(colour); }

bool Display::screenshot(const fs::path& file) const { return capture().savePpm(file); }

namespace {

// Prefers the UTF-8 name that toolkits set and falls back to the older WM_NAME. A window with
// neither, or one that has just vanished, gives an empty string.
std::string WindowName(::Display* dpy, Window window) {
  const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in units of 4 bytes, so up to 4096 bytes of a name are read. If the
  // property has another type, Xlib still succeeds but hands over no items, hence the checks on
  // type and format.
  if (XGetWindowProperty(dpy, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && type == utf8 && format == 8) {
    std::string name(reinterpret_cast<char*>(data), count);
    XFree(data);
    return name;
  }
  if (data != nullptr) XFree(data);
  char* plain = nullptr;
  if (XFetchName(dpy, window, &plain) != 0 && plain != nullptr) {
    std::string name = plain;
    XFree(plain);
    return name;
  }
  return {};
}

// Gives 0 when the window does not carry the property. The number is what the program itself wrote
// there; the server does not check it.
pid_t WindowPid(::Display* dpy, Window window) {
  const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(dpy, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && format == 32 && count == 1)
    pid = pid_t(*reinterpret_cast<unsigned long*>(data));  // Xlib hands 32-bit items as long
  if (data != nullptr) XFree(data);
  return pid;
}

}  // namespace

namespace {

// A length of 0 asks for no content, just for the type, which stays 0 when the property is absent.
// For a window that has vanished the error is ignored and the type stays 0 as well.
bool HasWmState(::Display* dpy, Window window) {
  const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count,
                     &after, &data);
  if (data != nullptr) XFree(data);
  return type != 0;
}

// The client inside a window manager's frame: the first window below `frame`
// that the manager marked with WM_STATE, or 0.
Window ClientIn(::Display* dpy, Window frame) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(dpy, frame, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  // Goes depth first, since a manager may nest the client several windows deep in its frame; the
  // loop ends at the first hit.
  for (unsigned int i = 0; i < count && found == 0; ++i)
    found = HasWmState(dpy, children[i]) ? children[i] : ClientIn(dpy, children[i]);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

std::vector<WindowInfo> Display::windows() const {
  std::vector<WindowInfo> result;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Lists the direct children of the first screen's root, from the lowest in the stack to the
  // topmost, and the result keeps that order.
  if (XQueryTree(connection_, DefaultRootWindow(connection_), &root, &parent, &children, &count) ==
      0)
    return result;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(connection_, children[i], &attributes) == 0) continue;  // gone
    // Leaves out windows that exist but are not mapped; toolkits tend to keep several of those.
    if (attributes.map_state != IsViewable) continue;
    WindowInfo info;
    info.id = children[i];
    // X gives the outer corner of the border, while width and height leave the border out. Adding
    // the border width gives the corner of the content: x = 10 with a border of 2 becomes 12.
    info.geometry = {attributes.x + attributes.border_width, attributes.y + attributes.border_width,
                     attributes.width, attributes.height};
    info.frame = info.geometry;
    info.overrideRedirect = attributes.override_redirect != 0;
    // A window with WM_STATE on itself is managed without a frame and is its own client. Otherwise
    // the client is looked for inside, which finds nothing for a plain override-redirect window.
    const Window client = HasWmState(connection_, children[i]) ? 0 : ClientIn(connection_, children[i]);
    XWindowAttributes inner;
    Window unused = 0;
    if (client != 0 && XGetWindowAttributes(connection_, client, &inner) != 0 &&
        XTranslateCoordinates(connection_, client, root, 0, 0, &info.geometry.x, &info.geometry.y,
                              &unused) != 0) {
      // For a framed window the entry describes the client, with its place measured from the root,
      // while `frame` keeps the outer window's geometry.
      info.id = client;
      info.geometry.width = inner.width;
      info.geometry.height = inner.height;
    }
    // Asked after the id is settled, because name and pid are set on the client and not on the
    // manager's frame.
    info.name = WindowName(connection_, info.id);
    info.pid = WindowPid(connection_, info.id);
    result.push_back(std::move(info));
  }
  if (children != nullptr) XFree(children);
  return result;
}

// Reads up to 1024 items of any type. A property that is missing or not made of 32-bit items gives
// an empty list, so the two cannot be told apart.
std::vector<unsigned long> Display::property32(unsigned long window, const std::string& name) const {
  const Atom atom = XInternAtom(connection_, name.c_str(), False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(connection_, window, atom, 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);  // Xlib hands them as long
    // Where long has 64 bits each item takes 8 bytes in this buffer despite the format of 32, so
    // it must be walked as long.
    items.assign(longs, longs + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

std::vector<std::string> Display::atomList(unsigned long window, const std::string& name) const {
  std::vector<std::string> names;
  for (unsigned long atom : property32(window, name)) {
    char* text = XGetAtomName(connection_, atom);
    // An atom without a name adds an empty string, so positions in this list match those in
    // property32().
    names.push_back(text != nullptr ? text : "");
    if (text != nullptr) XFree(text);
  }
  return names;
}

// Limits the window does not state keep the defaults of SizeHints. The flags decide, since the X
// structure holds numbers for limits that were not supplied too.
SizeHints Display::sizeHints(unsigned long window) const {
  XSizeHints hints{};
  long supplied = 0;
  SizeHints result;
  if (XGetWMNormalHints(connection_, window, &hints, &supplied) == 0) return result;
  if (hints.flags & PMinSize) result.minWidth = hints.min_width, result.minHeight = hints.min_height;
  if (hints.flags & PMaxSize) result.maxWidth = hints.max_width, result.maxHeight = hints.max_height;
  return result;
}

// Gives the window that this one names as its owner, or 0 when it names none.
unsigned long Display::transientFor(unsigned long window) const {
  Window owner = 0;
  return XGetTransientForHint(connection_, window, &owner) != 0 ? owner : 0;
}

void Display::startWindowManager() {
  // A second call does nothing while a manager is known, so tests and helpers may both ask for
  // one.
  if (windowManagerPid_ > 0) return;
  // The manager reads its configuration from a home of its own, so that
  // nothing of the user's desktop set-up changes what the tests see.
  char home[] = "/tmp/mural-e2e-wm-XXXXXX";
  if (mkdtemp(home) == nullptr) throw std::runtime_error("mkdtemp: " + std::string(strerror(errno)));
  Spawn spawn;
  spawn.argv = {"openbox"};
  spawn.environment = {{"DISPLAY", name()},
                       {"HOME", home},
                       {"XDG_CONFIG_HOME", std::string(home) + "/config"},
                       {"XDG_CACHE_HOME", std::string(home) + "/cache"},
                       {"XDG_DATA_HOME", std::string(home) + "/data"},
                       {"DBUS_SESSION_BUS_ADDRESS", ""},
                       {"SESSION_MANAGER", ""}};
  spawn.stderrFd = kDevNull;
  spawn.ownProcessGroup = true;
  windowManagerPid_ = SpawnChild(spawn);
  if (windowManagerPid_ < 0) throw std::runtime_error("cannot start openbox");
  // Kept so that the destructor can delete the folder after the manager has been killed.
  windowManagerHome_ = home;
  // It has announced itself on the root window (_NET_SUPPORTING_WM_CHECK)
  // some time before it handles map requests; requests made in between are
  // lost. So a probe window is mapped, again and again, until it is managed.
  const Window root = DefaultRootWindow(connection_);
  // Made without override-redirect, as a manager leaves such windows alone and would never mark
  // the probe with WM_STATE.
  const Window probe = XCreateSimpleWindow(connection_, root, 0, 0, 1, 1, 0, 0, 0);
  int polls = 0;
  const bool up = WaitUntil(
      [&] {
        if (WaitPid(windowManagerPid_, 0ms)) return false;
        if (HasWmState(connection_, probe)) return true;
        // The counter is 0, 10, 20 and so on when the probe is mapped again; the nine polls in
        // between, 20 ms apart, give the manager time to answer.
        if (polls++ % 10 != 0) return false;  // asked again every 200 ms
        // Mapping a window that is already mapped sends no new request, so it is unmapped first.
        XUnmapWindow(connection_, probe);
        XMapWindow(connection_, probe);
        XSync(connection_, False);
        return false;
      },
      20s);
  XDestroyWindow(connection_, probe);
  XSync(connection_, False);
  // The manager hands the focus on when the probe it managed goes; that is
  // done once the probe has left its client list, and not before.
  WaitUntil(
      [&] {
        const std::vector<unsigned long> clients = property32(root, "_NET_CLIENT_LIST");
        return std::find(clients.begin(), clients.end(), probe) == clients.end();
      },
      5s);
  if (!up) {
    KillAndReap(windowManagerPid_, true);
    // Resets the pid, so that the destructor does not signal a number that has been reaped here.
    windowManagerPid_ = -1;
    throw std::runtime_error("openbox did not start on " + name());
  }
}

// Keeps the windows that reach all four edges of the first screen. A window larger than the screen
// counts too, so one at (-2,-2) passes if its right and lower edges still reach far enough.
std::vector<WindowInfo> Display::fullScreenWindows() const {
  std::vector<WindowInfo> result;
  for (WindowInfo& w : windows()) {
    const Rect& g = w.geometry;
    if (g.x <= 0 && g.y <= 0 && g.x + g.width >= width_ && g.y + g.height >= height_)
      result.push_back(std::move(w));
  }
  return result;
}

namespace {

// Where the pointer is: the root window of its screen, and its place there.
Window QueryPointerRoot(::Display* connection, Point& at) {
  Window root = 0, child = 0;
  int winX = 0, winY = 0;
  unsigned int mask = 0;
  // The root it reports is that of the screen the pointer is on, whichever root was asked about.
  // The child, window place and mask have to be taken although nobody uses them.
  XQueryPointer(connection, DefaultRootWindow(connection), &root, &child, &at.x, &at.y, &winX, &winY,
                &mask);
  return root;
}

}  // namespace

Point Display::pointer() const {
  Point at;
  QueryPointerRoot(connection_, at);
  return at;
}

// Finds the screen by comparing root windows; -1 when none matches.
int Display::pointerScreen() const {
  Point at;
  const Window root = QueryPointerRoot(connection_, at);
  for (int i = 0; i < ScreenCount(connection_); ++i)
    if (RootWindow(connection_, i) == root) return i;
  return -1;
}

// Tells whether some other client holds the keyboard: GrabSuccess when it was free, otherwise X's
// reason, such as AlreadyGrabbed. A grab that worked is given back at once, or this connection
// would keep the keys from the program under test.
int Display::tryGrabKeyboard() const {
  const int status = XGrabKeyboard(connection_, DefaultRootWindow(connection_), False,
                                   GrabModeAsync, GrabModeAsync, CurrentTime);
  if (status == GrabSuccess) XUngrabKeyboard(connection_, CurrentTime);
  // Waits until the server has handled the release, so that the keyboard is free again when the
  // caller goes on.
  XSync(connection_, False);
  return status;
}

// Returns when xdotool has ended, and true just for status 0; a missing xdotool gives 127 and so
// false.
bool Display::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, {{"DISPLAY", name()}}) == 0;
}

// Splits at blanks, so "a Return" presses two keys in turn, while "ctrl+a" stays one combination.
bool Display::key(const std::string& keys) const {
  std::vector<std::string> args{"key"};
  std::istringstream words(keys);
  for (std::string word; words >> word;) args.push_back(word);
  return xdotool(args);
}

// The "--" ends xdotool's options, so text that starts with a dash is typed and not parsed.
bool Display::type(const std::string& text) const { return xdotool({"type", "--", text}); }

bool Display::mouseMove(int x, int y) const {
  return xdotool({"mousemove", std::to_string(x), std::to_string(y)});
}

bool Display::click(int button) const { return xdotool({"click", std::to_string(button)}); }

// -------------------------------------------------------------- StandIn --

namespace {

// An override-redirect window of one colour on its own connection, mapped
// above the rest.
Window ShowPlainWindow(::Display* connection, Rect where, Rgb colour, long eventMask, const char* name,
                       int screen) {
  XColor xcolour{};
  // X colours have 16 bits a channel. Times 257 maps the ends exactly, 0 to 0 and 255 to 65535,
  // where a shift by 8 would stop at 65280.
  xcolour.red = std::uint16_t(colour.r * 257);
  xcolour.green = std::uint16_t(colour.g * 257);
  xcolour.blue = std::uint16_t(colour.b * 257);
  XAllocColor(connection, DefaultColormap(connection, screen), &xcolour);

  XSetWindowAttributes attributes{};
  // The server paints the background itself, also when a part is uncovered again, so the window
  // keeps its colour without anybody handling its events.
  attributes.background_pixel = xcolour.pixel;
  // A window manager does not frame, move or manage such a window, so it stays just where it was
  // put.
  attributes.override_redirect = True;
  attributes.event_mask = eventMask;
  const Window window = XCreateWindow(connection, RootWindow(connection, screen), where.x, where.y,
                                      unsigned(where.width), unsigned(where.height), 0, CopyFromParent,
                                      InputOutput, CopyFromParent,
                                      CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
  XStoreName(connection, window, name);
  XMapRaised(connection, window);
  // Sends the requests and waits for the server to handle them, so that the window exists for the
  // other connections when the caller looks.
  XSync(connection, False);
  return window;
}

}  // namespace

StandIn::StandIn(const Display& display, Rgb colour, int screenNumber) : colour_(colour) {
  // A connection of its own keeps this window's key events apart from the Display's connection,
  // and closing it removes the window.
  connection_ = XOpenDisplay(display.name().c_str());
  if (connection_ == nullptr) throw std::runtime_error("stand-in: cannot open " + display.name());
  const Rect whole = display.screen(screenNumber);
  window_ = ShowPlainWindow(connection_, whole, colour, KeyPressMask | FocusChangeMask, "e2e stand-in",
                            screenNumber);
  // Comes after the window is mapped, since X refuses the focus to a window that is not viewable.
  focus();
  // One pixel in the middle is enough to tell that the window is painted, and much cheaper than a
  // full capture at each poll.
  const Rect middle{whole.width / 2, whole.height / 2, 1, 1};
  if (!WaitUntil([&] { return display.capture(middle, screenNumber).count(colour) == 1; }, 5s))
    throw std::runtime_error("stand-in window did not show");
}

StandIn::~StandIn() {
  if (connection_ != nullptr) XCloseDisplay(connection_);  // destroys the window
}

void StandIn::focus() {
  // If this window goes away the focus reverts to whatever the pointer is over.
  XSetInputFocus(connection_, window_, RevertToPointerRoot, CurrentTime);
  XSync(connection_, False);
}

bool StandIn::hasFocus() {
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(connection_, &focused, &revert);
  return focused == window_;
}

// Moves waiting events into keys_. Focus events, which the window also asked for, are taken off
// the queue and dropped.
void StandIn::drain() {
  // The round trip makes sure every event the server has generated for us so
  // far (e.g. by an xdotool that has exited) is in our queue.
  XSync(connection_, False);
  while (XPending(connection_) > 0) {
    XEvent event;
    XNextEvent(connection_, &event);
    if (event.type != KeyPress) continue;
    // Index 0 looks the key up without modifiers, so Shift+a is recorded as "a", behind an entry
    // for the Shift key itself.
    const KeySym symbol = XLookupKeysym(&event.xkey, 0);
    const char* name = XKeysymToString(symbol);
    keys_.push_back(name != nullptr ? name : "keycode " + std::to_string(event.xkey.keycode));
  }
}

std::vector<std::string> StandIn::keyPresses() {
  drain();
  return keys_;
}

// ----------------------------------------------------------- HostWindow --

HostWindow::HostWindow(const Display& display, Rect geometry, Rgb colour) : geometry_(geometry) {
  // Uses a connection of its own, so the window behaves as one of another program and goes when
  // the connection is closed.
  connection_ = XOpenDisplay(display.name().c_str());
  if (connection_ == nullptr) throw std::runtime_error("host window: cannot open " + display.name());
  window_ = ShowPlainWindow(connection_, geometry, colour, NoEventMask, "e2e host window",
                            DefaultScreen(connection_));
  const int cx = geometry.x + geometry.width / 2, cy = geometry.y + geometry.height / 2;
  // Waits until the colour is on the screen at the window's centre, so a test may hand the window
  // on as soon as the constructor returns.
  if (!WaitUntil([&] { return display.pixel(cx, cy) == colour; }, 5s))
    throw std::runtime_error("host window did not show");
}

HostWindow::~HostWindow() {
  if (connection_ != nullptr) XCloseDisplay(connection_);  // destroys the window
}

// Keeps geometry_ in step with the server; the corner stays where it is.
void HostWindow::resize(int width, int height) {
  XResizeWindow(connection_, window_, unsigned(width), unsigned(height));
  XSync(connection_, False);
  geometry_.width = width;
  geometry_.height = height;
}

// Removes the window but keeps the connection, so the destructor still has something to close.
// window_ names nothing after this.
void HostWindow::destroy() {
  XDestroyWindow(connection_, window_);
  XSync(connection_, False);
}

// -------------------------------------------------------------- pictures --

std::string BmpBytes(int width, int height, const std::function<Rgb(int, int)>& colourAt) {
  // BMP rows are filled up to a multiple of 4 bytes: 5 pixels take 15 bytes, (15 + 3) & ~3 gives
  // 16, while 64 pixels take 192 and need no filling.
  const std::uint32_t rowBytes = (std::uint32_t(width) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * std::uint32_t(height);
  // The pixels start behind the file header of 14 bytes and the info header of 40, at byte 54.
  const std::uint32_t offset = 14 + 40;
  std::string out;
  // Numbers are put together byte by byte, low byte first, so the result does not depend on the
  // machine's byte order.
  auto u16 = [&](std::uint32_t v) {
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  out += "BM";
  // The size of the whole file; a 2 x 2 picture has rows of 8 bytes and gives 54 + 16 = 70.
  u32(offset + imageBytes);
  u32(0);  // reserved
  u32(offset);
  u32(40);  // BITMAPINFOHEADER
  u32(std::uint32_t(width));
  u32(std::uint32_t(height));  // positive: bottom-up
  u16(1);                      // planes
  u16(24);                     // bits per pixel
  u32(0);                      // BI_RGB
  u32(imageBytes);
  u32(2835);  // 72 dpi
  u32(2835);
  u32(0);
  u32(0);
  // Rows are stored from the bottom up, while colourAt() is asked with y = 0 as the top row.
  for (int y = height - 1; y >= 0; --y) {
    std::uint32_t written = 0;
    for (int x = 0; x < width; ++x, written += 3) {
      const Rgb c = colourAt(x, y);
      // The format wants blue, green, red, in this order.
      out += char(c.b);
      out += char(c.g);
      out += char(c.r);
    }
    for (; written < rowBytes; ++written) out += '\0';
  }
  return out;
}

std::string BmpBytes(int width, int height, Rgb colour) {
  return BmpBytes(width, height, [colour](int, int) { return colour; });
}

std::string SilentWaveBytes(int seconds) {
  // At 8000 samples a second of one byte each, the number of samples is also the number of data
  // bytes: 2 seconds give 16000.
  const std::uint32_t samples = 8000u * std::uint32_t(seconds);
  std::string wav;
  const auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) wav += char(v >> (8 * i));
  };
  const auto u16 = [&](std::uint16_t v) {
    wav += char(v & 0xFF);
    wav += char(v >> 8);
  };
  wav += "RIFF";
  // RIFF counts what follows this field: the header has 44 bytes, less the first 8, plus the
  // samples. Two seconds give 16036 in a file of 16044 bytes.
  u32(36 + samples);
  wav += "WAVEfmt ";
  // The length of the format block, the six fields that follow.
  u32(16);
  u16(1);     // PCM
  u16(1);     // mono
  u32(8000);  // samples a second
  u32(8000);  // bytes a second
  u16(1);     // bytes a frame
  u16(8);     // bits a sample
  wav += "data";
  u32(samples);
  wav.append(samples, char(0x80));  // the middle of the 8-bit range
  return wav;
}

// Clears whatever stands at `file` and puts something there that is no regular file; the parent
// folder must exist. An unknown kind returns false, but the old entry is gone by then.
bool PutNoFile(const fs::path& file, const std::string& kind) {
  std::error_code error;
  fs::remove_all(file, error);
  if (kind == "fifo") return mkfifo(file.c_str(), 0600) == 0;
  // A link stands in for a device node, which an ordinary user may not create. /dev/zero never
  // reaches an end, so reading it whole would not finish. Removing it later takes away the link
  // alone.
  if (kind == "device") return fs::create_symlink("/dev/zero", file, error), !error;
  if (kind == "folder") return fs::create_directory(file, error);
  return false;
}

// Makes the missing folders on the way and replaces an existing file.
void WriteFile(const fs::path& file, const std::string& bytes) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The program and mural-toolkit.so are copied together into one folder. copy_file throws when the
// target exists, so the folder must not hold a copy yet.
fs::path CopyProgram(const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(fs::path(MURAL_EXE).parent_path() / "mural-toolkit.so", folder / "mural-toolkit.so");
  fs::copy_file(MURAL_EXE, folder / "mural");
  return folder / "mural";
}

// No value means that the file could not be opened; an empty file gives an empty string, and
// callers rely on the difference.
std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// -------------------------------------------------------------- Sandbox --

Sandbox::Sandbox() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, otherwise the folder would be made at the root of the file
  // system.
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/mural-e2e-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp: " + std::string(strerror(errno)));
  // The program sees its working directory through getcwd, which resolves
  // symbolic links, so drive C must be named the same way.
  root_ = fs::canonical(pattern);
  // create_directory makes one level at a time, so a folder's parent has to exist when its turn
  // comes.
  for (const fs::path& dir : {home(), configHome(), runtimeDir(), driveC()}) fs::create_directory(dir);
  // The XDG rules want the runtime folder open to its owner alone; replacing the mode sets that
  // whatever the umask was.
  fs::permissions(runtimeDir(), fs::perms::owner_all, fs::perm_options::replace);
}

// Deletes the whole folder unless MURAL_E2E_KEEP is set, with any value, so that the files of a
// failed run can be looked at.
Sandbox::~Sandbox() {
  if (std::getenv("MURAL_E2E_KEEP") != nullptr) {
    std::cerr << "e2e: sandbox kept at " << root_ << "\n";
    return;
  }
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string Sandbox::winPath(const fs::path& hostPath) const {
  // Works on the text of the path, without looking at the disk: pics/show.bmp under drive C
  // becomes C:\pics\show.bmp, and drive C itself becomes C:\. The path has to lie under driveC().
  const fs::path relative = hostPath.lexically_normal().lexically_relative(driveC());
  std::string result = "C:";
  if (relative.empty() || relative == ".") return result + "\\";
  for (const fs::path& part : relative) result += "\\" + part.string();
  return result;
}

fs::path Sandbox::makeDir(const fs::path& relative) const {
  const fs::path dir = driveC() / relative;
  fs::create_directories(dir);
  return dir;
}

fs::path Sandbox::writeBmp(const fs::path& relative, int width, int height, Rgb colour) const {
  const fs::path file = driveC() / relative;
  WriteFile(file, BmpBytes(width, height, colour));
  return file;
}

// colourAt(x, y) is asked once for each pixel, with (0,0) at the top left.
fs::path Sandbox::writeBmp(const fs::path& relative, int width, int height,
                           const std::function<Rgb(int, int)>& colourAt) const {
  const fs::path file = driveC() / relative;
  WriteFile(file, BmpBytes(width, height, colourAt));
  return file;
}

// Replaces the whole file, so keys from an earlier call do not remain. Values go in as they are,
// without quoting.
void Sandbox::writeSettings(const KeyValues& keys) const {
  std::string text = "[MURAL]\n";
  for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
  writeSettingsRaw(text);
}

void Sandbox::writeSettingsRaw(const std::string& bytes) const { WriteFile(settingsFile(), bytes); }

// No value means there is no settings file, which is how tests show that the program has not
// written one.
std::optional<std::string> Sandbox::readSettingsRaw() const { return ReadFile(settingsFile()); }

namespace {

std::string Trim(const std::string& s) {
  // The carriage return is in the set, so lines of a file with CRLF ends compare like others once
  // getline has taken the line feed.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  // Lengths are compared first, as std::equal would otherwise read past the end of a shorter `b`.
  // The casts are needed because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Gives the first value of the key inside [MURAL], trimmed, so " hi " comes back as "hi";
// readSettingsRaw() shows the exact bytes. Section and key match in any letter case. No value
// means that the file, the section or the key is absent.
std::optional<std::string> Sandbox::setting(const std::string& key) const {
  const auto text = readSettingsRaw();
  if (!text) return std::nullopt;
  std::istringstream lines(*text);
  bool inSection = false;
  for (std::string line; std::getline(lines, line);) {
    line = Trim(line);
    if (line.starts_with('[')) {
      const auto close = line.find(']');
      // For "[MURAL]" the bracket closes at 6 and substr(1, 5) is the name. Any other section, or
      // a line without the closing bracket, switches the search off until the next header.
      inSection = close != std::string::npos && SameIgnoringCase(Trim(line.substr(1, close - 1)), "MURAL");
      continue;
    }
    // Splits at the first equals sign, so the value may contain more of them.
    const auto equals = line.find('=');
    if (inSection && equals != std::string::npos && SameIgnoringCase(Trim(line.substr(0, equals)), key))
      return Trim(line.substr(equals + 1));
  }
  return std::nullopt;
}

// Meant to lie over the test's own environment: each empty value removes that variable from the
// child, and variables not named here are inherited.
std::map<std::string, std::string> Sandbox::environment(const Display& display) const {
  return {
      {"DISPLAY", display.name()},
      {"HOME", home().string()},
      {"XDG_CONFIG_HOME", configHome().string()},
      {"XDG_RUNTIME_DIR", runtimeDir().string()},
      {"MURAL_DRIVE_C", driveC().string()},
      {"SDL_AUDIODRIVER", "dummy"},
      {"QT_QPA_PLATFORM", "xcb"},
      // Nothing of the user's own session reaches the program.
      {"XAUTHORITY", ""},
      {"WAYLAND_DISPLAY", ""},
      {"SESSION_MANAGER", ""},
      {"DBUS_SESSION_BUS_ADDRESS", ""},
      {"QT_QPA_PLATFORMTHEME", ""},
      {"XDG_DATA_HOME", ""},
      {"XDG_CACHE_HOME", ""},
  };
}

// -------------------------------------------------------------- Process --

Process::Process(ProcessOptions options) : options_(std::move(options)) {
  int output = kDevNull;
  if (!options_.outputFile.empty()) {
    // The child's copies on descriptors 1 and 2 stay open over exec, while this original closes.
    output = open(options_.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0) throw std::runtime_error("cannot create " + options_.outputFile.string());
  }
  Spawn spawn;
  spawn.argv.push_back(options_.executable.string());
  spawn.argv.insert(spawn.argv.end(), options_.args.begin(), options_.args.end());
  spawn.environment = options_.environment;
  spawn.workingDir = options_.workingDir;
  spawn.stdoutFd = output;
  // Both streams share one open file and one position, so they do not overwrite each other and
  // their lines stay in the order written.
  spawn.stderrFd = output;
  spawn.passFd = options_.passFd;
  spawn.ownProcessGroup = true;
  pid_ = SpawnChild(spawn);
  // The child holds its own copy by now; the parent's is no longer needed.
  if (output >= 0) close(output);
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(strerror(errno)));
}

// Kills the whole group, so helpers that the program started go with it.
Process::~Process() {
  // Once reaped, its number may belong to someone else: leave it alone then.
  if (!exitStatus()) KillAndReap(pid_, true);
}

std::optional<int> Process::exitStatus() { return waitForExit(0ms); }

bool Process::running() { return !exitStatus(); }

// Waits at most `timeout` and keeps the status it gets. Later calls answer from status_, because
// the kernel hands the status out once. No value means that the process still runs.
std::optional<int> Process::waitForExit(std::chrono::milliseconds timeout) {
  if (!status_) status_ = WaitPid(pid_, timeout);
  return status_;
}

// Signals the program's whole group, not just its first process. exitStatus() comes first, since a
// reaped pid may have been given to another process.
void Process::signal(int signal) {
  if (!exitStatus()) kill(-pid_, signal);
}

// Can be read while the process runs and then gives what has been written so far.
std::string Process::output() const {
  if (options_.outputFile.empty()) return {};
  return ReadFile(options_.outputFile).value_or("");
}

// ----------------------------------------------------------------- Test --

Test::Test(ScreenSize size, ScreenSize second)
    : display(size.width, size.height, second.width, second.height), standIn(display) {}

void Test::useWindowManager() {
  display.startWindowManager();
  // The manager may have moved the focus while starting: the stand-in takes
  // it back, and keeps it for a while, before a test relies on it.
  int heldPolls = 0;
  WaitUntil(
      [&] {
        if (!standIn.hasFocus()) {
          standIn.focus();
          heldPolls = 0;
        }
        // Sixteen polls in a row have to find the focus held, about 300 ms; losing it once starts
        // the count again.
        return ++heldPolls > 15;
      },
      5s);
}

// Starts the program and keeps it in `processes`, which owns it until the test object goes. The
// reference stays good when more are started, because the vector holds pointers and growing it
// moves no Process.
Process& Test::start(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& extraEnvironment,
                     const fs::path& workingDir, int passFd, const fs::path& executable) {
  ProcessOptions options;
  if (!executable.empty()) options.executable = executable;
  options.args = args;
  options.passFd = passFd;
  options.environment = sandbox.environment(display);
  // Comes after the sandbox's values, so a test can replace any of them, or remove one with an
  // empty string.
  for (const auto& [name, value] : extraEnvironment) options.environment[name] = value;
  options.workingDir = workingDir.empty() ? sandbox.driveC() : workingDir;
  // Numbered from 1 in the order of starting, so each process has a log of its own and a second
  // copy does not truncate the first one's.
  options.outputFile = sandbox.root() / ("mural-" + std::to_string(processes.size() + 1) + ".log");
  processes.push_back(std::make_unique<Process>(std::move(options)));
  return *processes.back();
}

// Runs before the members are destroyed, so the server and any program still alive are there to be
// captured.
void Test::TearDown() {
  if (!HasFailure()) return;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("e2e-failure-") + info->test_suite_name() + "." + info->name();
  // Names of parameterised tests contain slashes, which would be read as folders:
  // "Startup/SaverArguments.RunTheSaver/S" gives
  // e2e-failure-Startup_SaverArguments.RunTheSaver_S.ppm.
  std::replace(name.begin(), name.end(), '/', '_');
  const fs::path shot = fs::current_path() / (name + ".ppm");
  if (display.screenshot(shot)) std::cerr << "e2e: screenshot of the failure: " << shot << "\n";
  for (const auto& w : display.windows()) std::cerr << "e2e: " << w << "\n";
  for (std::size_t i = 0; i < processes.size(); ++i) {
    const Process& p = *processes[i];
    std::string command = p.options().executable.filename().string();
    for (const auto& a : p.options().args) command += " \"" + a + "\"";
    std::cerr << "e2e: output of process " << i + 1 << " (" << command << "):\n"
              << p.output() << "\n";
  }
}

}  // namespace e2e
