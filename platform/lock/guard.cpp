#include "platform/lock/guard.h"

#include "guard/channel.h"
#include "guard/sleep_lock.h"
#include "platform/display/window_frame.h"
#include "platform/lock/single_instance.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace platform {
namespace {

// How often the setup dialog's test looks whether its guard has ended.
constexpr int kGuardPollMs = 50;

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

// A memory file holding `text`, sealed so that no one can change it, open
// across exec; -1 when it cannot be made.
int SealedFile(const std::string& text) {
  const int fd = memfd_create("mural-settings", MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += std::size_t(n);
  }
  if (done != text.size() ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Everything the exec of the guard needs, made before it: the guard's path,
// its arguments (the program itself as the children, with the saver's
// argument) and environment, the settings files, and the single-copy lock
// kept open across the exec so that the guard holds it for the whole lock.
class GuardLaunch {
 public:
  GuardLaunch(const LockSettings& settings, std::vector<std::string> childArgs) {
    const std::string self = OwnExecutable();
    guardPath_ = GuardPath(self);
    if (self.empty() || childArgs.empty()) {
      error_ = ENOENT;
      return;
    }
    childArgs[0] = self;
    args_ = {guardPath_};
    args_.insert(args_.end(), childArgs.begin(), childArgs.end());
    pictures_ = SealedFile(settings.pictures);
    prompt_ = SealedFile(settings.prompt);
    if (pictures_ < 0 || prompt_ < 0) {
      error_ = errno ? errno : ENOMEM;
      return;
    }
    const std::string prefix = std::string(guard::kSettingsVariable) + "=";
    const std::string caller = std::string(guard::kCallerVariable) + "=";
    for (char** e = environ; *e; ++e) {
      const std::string_view variable(*e);
      if (variable.substr(0, prefix.size()) != prefix && variable.substr(0, caller.size()) != caller)
        environment_.emplace_back(*e);
    }
    environment_.push_back(prefix + std::to_string(pictures_) + "," + std::to_string(prompt_));
    environment_.push_back(caller + "mural");
    argv_ = Pointers(args_);
    envp_ = Pointers(environment_);
    instanceLock_ = HeldSingleInstanceLock();
  }
  ~GuardLaunch() {
    if (pictures_ >= 0) close(pictures_);
    if (prompt_ >= 0) close(prompt_);
  }
  GuardLaunch(const GuardLaunch&) = delete;
  GuardLaunch& operator=(const GuardLaunch&) = delete;

  bool Ready() const { return error_ == 0; }
  int Error() const { return error_; }

  // Async-signal-safe (the fork path runs it in a child of a process with
  // threads): returns only when the exec failed, with errno set.
  void Exec() {
    if (instanceLock_ >= 0) fcntl(instanceLock_, F_SETFD, 0);
    execve(argv_[0], argv_.data(), envp_.data());
    const int error = errno;
    if (instanceLock_ >= 0) fcntl(instanceLock_, F_SETFD, FD_CLOEXEC);
    errno = error;
  }

  void SayNoGuard(int error) const {
    std::fprintf(stderr, "mural: cannot start the lock guard %s (%s); the saver locks the screen by itself\n",
                 guardPath_.c_str(), std::strerror(error));
  }

 private:
  std::string guardPath_;
  std::vector<std::string> args_, environment_;
  std::vector<char*> argv_, envp_;
  int pictures_ = -1, prompt_ = -1;
  int instanceLock_ = -1;
  int error_ = 0;
};

}  // namespace

void BecomeLockGuard(const LockSettings& settings) {
  GuardLaunch launch(settings, OwnArguments());
  if (!launch.Ready()) return launch.SayNoGuard(launch.Error());
  std::fflush(nullptr);
  launch.Exec();
  launch.SayNoGuard(errno);
}

bool RunSaverUnderLockGuard(const LockSettings& settings) {
  GuardLaunch launch(settings, {"mural", "/S"});
  if (!launch.Ready()) {
    launch.SayNoGuard(launch.Error());
    return false;
  }
  // The exec's failure comes back through a pipe that a successful exec
  // closes.
  int failure[2];
  if (pipe2(failure, O_CLOEXEC) != 0) {
    launch.SayNoGuard(errno);
    return false;
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {  // only async-signal-safe calls from here: the toolkit has threads
    launch.Exec();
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
    launch.SayNoGuard(error);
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

void ReleaseSleepLock() {
  static const bool released = [] {
    const int fd = guard::TakeSleepLock();
    if (fd >= 0) close(fd);
    return true;
  }();
  (void)released;
}

}  // namespace platform
