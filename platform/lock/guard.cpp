#include "platform/lock/guard.h"

#include "guard/channel.h"
#include "guard/sleep_lock.h"
#include "platform/display/window_frame.h"
#include "platform/lock/single_instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace platform {
namespace {

// Set in the environment of a guard that RunSaverUnderLockGuard starts: the
// settings its children take.
constexpr const char* kSettingsVariable = "MURAL_SETTINGS";
// How often the setup dialog's test looks whether its guard has ended.
constexpr int kGuardPollMs = 50;

// The channel counts only when it is what the guard hands over: a packet
// socket whose other end is held by our parent.
bool ChannelFromParent() {
  const char* value = std::getenv(guard::kChannelVariable);
  if (!value || std::string(value) != std::to_string(guard::kChildChannelFd)) return false;
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(guard::kChildChannelFd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
      type != SOCK_SEQPACKET)
    return false;
  ucred peer{};
  length = sizeof peer;
  return getsockopt(guard::kChildChannelFd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         peer.pid == getppid();
}

void Send(const guard::Message& message) {
  if (!UnderLockGuard()) return;
  send(guard::kChildChannelFd, &message, sizeof message, MSG_NOSIGNAL);
}

// Follows the program's top-level windows as they are shown and hidden and
// tells the guard which are up, the latest shown on top. Each is made an
// override-redirect window as soon as its native window exists (and again
// before it is mapped, should its flags have been set anew since), so that
// no window manager frames it, places it or puts it behind the guard's
// cover (or, in a saver that locks by itself, its own override-redirect
// cover): not even a move made before the show goes through one, whose late
// answer could put the window back where it was made. Without the guard
// nothing is reported.
class WindowReporter : public QObject {
 public:
  WindowReporter() { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type kind = event->type();
    if (kind != QEvent::WinIdChange && kind != QEvent::Show && kind != QEvent::Hide) return false;
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const Qt::WindowType type = widget->windowType();
    if (!widget->isWindow() || (type != Qt::Window && type != Qt::Dialog)) return false;
    if (kind != QEvent::Hide) {
      if (QWindow* handle = widget->windowHandle())
        handle->setFlags(handle->flags() | Qt::X11BypassWindowManagerHint);
    }
    if (kind == QEvent::WinIdChange) return false;
    std::erase_if(shown_, [widget](const QPointer<QWidget>& w) { return !w || w == widget; });
    if (kind == QEvent::Show) shown_.push_back(widget);
    Report();
    return false;
  }

 private:
  void Report() {
    guard::Message message;
    message.kind = guard::kWindows;
    for (const QPointer<QWidget>& w : shown_) {
      if (!w || message.count == guard::kMaxWindows) continue;
      message.windows[message.count++] = static_cast<std::uint32_t>(w->winId());
    }
    Send(message);
  }

  std::vector<QPointer<QWidget>> shown_;
};

// The program's own arguments, as it was started: read back from the kernel,
// since the toolkit may have taken some out of argv.
std::vector<std::string> OwnArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find('\0', start);
    args.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return args;
}

std::string OwnExecutable() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  return std::string(path, std::size_t(n));
}

// The guard is no command of its own: installed, it lies in the program's
// libexec folder (MURAL_GUARD_FROM_BINDIR, relative to the program's); in the
// build tree, beside the program.
std::string GuardPath(const std::string& self) {
  const std::string dir = self.substr(0, self.rfind('/') + 1);
  const std::string installed = dir + MURAL_GUARD_FROM_BINDIR;
  if (access(installed.c_str(), X_OK) == 0) return installed;
  return dir + "mural-guard";
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void SayNoGuard(const std::string& guardPath, int error) {
  std::fprintf(stderr, "mural: cannot start the lock guard %s (%s); the saver locks the screen by itself\n",
               guardPath.c_str(), std::strerror(error));
}

// Every window of the program from now on is a window of the lock.
void WatchLockWindows() {
  static WindowReporter* reporter = new WindowReporter;  // for the program's life
  (void)reporter;
}

}  // namespace

bool UnderLockGuard() {
  static const bool under = ChannelFromParent();
  return under;
}

bool RestartedByLockGuard() {
  const char* start = std::getenv(guard::kStartVariable);
  return UnderLockGuard() && start && std::string(start) == "prompt";
}

void StartLockGuard() {
  if (UnderLockGuard()) return WatchLockWindows();
  const std::string self = OwnExecutable();
  const std::string guardPath = GuardPath(self);
  std::vector<std::string> args = OwnArguments();
  if (self.empty() || args.empty()) {
    std::fprintf(stderr, "mural: cannot find the lock guard; the saver locks the screen by itself\n");
    return WatchLockWindows();
  }
  args[0] = self;  // the child is this same program
  args.insert(args.begin(), guardPath);
  std::vector<char*> argv = Pointers(args);

  // The guard keeps the program's single-copy lock for the whole session.
  const int instanceLock = HeldSingleInstanceLock();
  if (instanceLock >= 0) fcntl(instanceLock, F_SETFD, 0);
  std::fflush(nullptr);
  setenv(guard::kCallerVariable, "mural", 1);
  execv(guardPath.c_str(), argv.data());
  unsetenv(guard::kCallerVariable);
  const int error = errno;
  if (instanceLock >= 0) fcntl(instanceLock, F_SETFD, FD_CLOEXEC);
  SayNoGuard(guardPath, error);
  WatchLockWindows();
}

bool RunSaverUnderLockGuard(const std::string& settings) {
  const std::string self = OwnExecutable();
  const std::string guardPath = GuardPath(self);
  if (self.empty()) {
    SayNoGuard(guardPath, ENOENT);
    return false;
  }
  std::vector<std::string> args = {guardPath, self, "/S"};
  std::vector<std::string> environment;
  const std::string prefix = std::string(kSettingsVariable) + "=";
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, prefix.size()) != prefix) environment.emplace_back(*e);
  environment.push_back(prefix + settings);
  environment.push_back(std::string(guard::kCallerVariable) + "=mural");
  std::vector<char*> argv = Pointers(args), envp = Pointers(environment);

  // The exec's failure comes back through a pipe that a successful exec
  // closes. The guard holds the single-copy lock too, so that no second
  // saver starts should this process die during the test.
  int failure[2];
  if (pipe2(failure, O_CLOEXEC) != 0) {
    SayNoGuard(guardPath, errno);
    return false;
  }
  const int instanceLock = HeldSingleInstanceLock();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {  // only async-signal-safe calls from here: the toolkit has threads
    if (instanceLock >= 0) fcntl(instanceLock, F_SETFD, 0);
    execve(argv[0], argv.data(), envp.data());
    const int error = errno;
    (void)!write(failure[1], &error, sizeof error);
    _exit(127);
  }
  int error = errno;  // fork's, when it failed
  close(failure[1]);
  ssize_t n = 0;
  if (pid > 0) {
    do {
      n = read(failure[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
  }
  close(failure[0]);
  if (pid < 0 || n == sizeof error) {
    if (pid > 0) waitpid(pid, nullptr, 0);
    SayNoGuard(guardPath, error);
    return false;
  }

  // The guard's cover and grabs keep the user away from this process's
  // windows; input that reaches them before the grabs waits until the end.
  QPointer<QWidget> active = QApplication::activeWindow();
  QEventLoop wait;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const pid_t ended = waitpid(pid, nullptr, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) wait.quit();
  });
  poll.start(kGuardPollMs);
  wait.exec(QEventLoop::ExcludeUserInputEvents);
  if (active) {  // the guard's windows had the focus
    TakeFocusBack(active->winId());
    active->activateWindow();
  }
  return true;
}

std::optional<std::string> SettingsFromLockGuard() {
  if (!UnderLockGuard()) return std::nullopt;
  const char* settings = std::getenv(kSettingsVariable);
  if (!settings) return std::nullopt;
  return std::string(settings);
}

void ReportUnlocked() {
  guard::Message message;
  message.kind = guard::kUnlock;
  Send(message);
}

void ReleaseSleepLock() {
  static const bool released = [] {
    const int fd = guard::TakeSleepLock();
    if (fd >= 0) close(fd);
    return true;
  }();
  (void)released;
}

}  // namespace platform
