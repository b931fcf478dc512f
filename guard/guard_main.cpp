// mural-guard: the part of the screen lock that holds the grabs.
//
//   mural-guard PROGRAM ARGS...   (started by mural only)
//
// The saver with password protection on is a screen lock, and a lock is
// only as good as the part that keeps the screen covered and the keyboard
// away from the desktop. That part is this small program, on purpose: it
// knows nothing of pictures, fonts, sounds, dialogs or the toolkit, so none
// of the code that reads untrusted files or draws can take it down. `mural`
// becomes this program (by exec, so that whoever started `mural /S` waits
// for it) before its first window; this program covers the screen, takes
// the grabs, and runs PROGRAM ARGS (the saver and the password prompt) as
// its child, passing it the keys and the pointer.
//
// Only one thing ends the lock: the child's message that the right password
// was given. However else the child ends (a crash, a signal, a lost display
// connection, an exit), the screen stays covered and grabbed and a new child
// starts, at the password prompt. Signals that end a process by default are
// ignored here; SIGKILL cannot be, which is why this process must be kept
// alive: it is the one that must not die.
//
// After start-up its own code allocates nothing, so running out of memory
// cannot stop it either; the one Xlib call that allocates (reading the
// stacking order) raises the cover anyway when it fails. Only a display
// connection that the server closed (xkill of the cover, the server's
// XF86ClearGrab key) is opened again, which allocates; a server that takes
// no new connection for two seconds is taken to be gone, and the guard ends.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "guard/channel.h"
#include "guard/lock_screen.h"
#include "guard/sleep_lock.h"

namespace {

// Every signal whose default is to end or stop the process and that can be
// ignored; none of them may unlock. (A real fault of this program still ends
// it: the kernel does not let a faulting process ignore its fault.)
constexpr int kIgnoredSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                                   SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM,
                                   SIGTSTP, SIGTTIN, SIGTTOU, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                                   SIGIO,   SIGPWR,  SIGSYS};

// A child that ends sooner than this after its start waits out the rest
// before the next one starts, so that a child that cannot start at all does
// not spin; the prompt is still back within a second.
constexpr long kRestartGapMs = 500;
// How long a child that has reported the right password is given to end.
constexpr long kChildEndMs = 3000;
// How often the grabs are tried while another client holds one.
constexpr int kGrabRetryMs = 50;
// How often grabs that are held are asked for again anyway: one that the
// server broke without a word comes back within this time.
constexpr int kGrabCheckMs = 250;
// How long the first child waits for the grabs before it starts anyway
// (the cover hides the screen meanwhile; the grabs keep being tried).
constexpr long kFirstGrabWaitMs = 1000;
// How long a display connection the server closed is tried again before
// the server is taken to be gone, with nothing left to lock.
constexpr long kReconnectMs = 2000;

long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void CloseSleepLock(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

struct Child {
  pid_t pid = -1;
  int channel = -1;
  long startedMs = 0;
  bool unlocked = false;
};

// Runs the child with the guard's environment and descriptors 0 to 2, the
// channel as kChildChannelFd, and the signals back at their defaults.
bool StartChild(Child& child, char** argv, bool atPrompt) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (pid == 0) {
    // Without the guard the child must not go on drawing over a desktop
    // that is no longer locked.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : kIgnoredSignals) signal(s, SIG_DFL);
    if (ends[1] == guard::kChildChannelFd)
      fcntl(ends[1], F_SETFD, 0);
    else
      dup2(ends[1], guard::kChildChannelFd);
    close_range(guard::kChildChannelFd + 1, ~0U, 0);
    static_assert(guard::kChildChannelFd == 3);
    setenv(guard::kChannelVariable, "3", 1);
    setenv(guard::kStartVariable, atPrompt ? "prompt" : "saver", 1);
    execv(argv[0], argv);
    _exit(127);
  }
  close(ends[1]);
  child.pid = pid;
  child.channel = ends[0];
  child.startedMs = NowMs();
  return true;
}

void ReadChannel(Child& child, guard::LockScreen& screen) {
  for (;;) {
    guard::Message message;
    const ssize_t n = recv(child.channel, &message, sizeof message, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {  // the child closed it, or it broke: nothing more will come
      close(child.channel);
      child.channel = -1;
      return;
    }
    if (n != sizeof message) continue;
    if (message.kind == guard::kWindows) screen.SetChildWindows(message.windows, message.count);
    if (message.kind == guard::kUnlock) child.unlocked = true;
  }
}

// True when the child has ended (and is reaped).
bool Reap(Child& child) {
  if (child.pid < 0) return true;
  int status = 0;
  if (waitpid(child.pid, &status, WNOHANG) != child.pid) return false;
  child.pid = -1;
  if (child.channel >= 0) close(child.channel);
  child.channel = -1;
  return true;
}

// The server closed the connection, and with it the covers and the grabs
// (XF86ClearGrab, xkill of a cover): they are made again at once.
void Reconnect(guard::LockScreen& screen) {
  const long deadline = NowMs() + kReconnectMs;
  while (!screen.Reopen()) {
    if (NowMs() >= deadline) {
      std::fprintf(stderr, "mural-guard: the display is gone\n");
      std::_Exit(1);
    }
    SleepMs(20);
  }
}

[[noreturn]] void Unlock(Child& child, guard::LockScreen& screen) {
  screen.Release();
  const long deadline = NowMs() + kChildEndMs;
  while (!Reap(child) && NowMs() < deadline) SleepMs(10);
  if (child.pid > 0) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
  }
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  // Run by hand (from a terminal, or as `mural-guard --help`), this program
  // would hold the screen and deaf to every signal until killed.
  if (std::getenv(guard::kCallerVariable) == nullptr || argc < 2) {
    std::fprintf(stderr, "mural-guard: this is the screen lock's guard, started by mural /S; it is not run by hand\n");
    return 2;
  }
  unsetenv(guard::kCallerVariable);  // the child's own children did not come from mural
  for (int s : kIgnoredSignals) signal(s, SIG_IGN);
  // Not to be read or steered through ptrace or /proc by other processes.
  prctl(PR_SET_DUMPABLE, 0);
  sigset_t childSignal;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childSignal, nullptr);
  const int childEvents = signalfd(-1, &childSignal, SFD_CLOEXEC | SFD_NONBLOCK);
  int sleepLock = guard::TakeSleepLock();

  static guard::LockScreen screen;
  if (!screen.Open()) {
    std::fprintf(stderr, "mural-guard: cannot open the display\n");
    return 1;
  }
  // The grabs come before any window of the child: keys typed from now on
  // reach no other program. Another client may hold one for a moment (an
  // open menu); the cover hides the screen while they are tried.
  const long firstDeadline = NowMs() + kFirstGrabWaitMs;
  while (!screen.TakeGrabs() && NowMs() < firstDeadline) {
    screen.HandleEvents();
    if (screen.Lost()) Reconnect(screen);
    SleepMs(kGrabRetryMs / 5);
  }
  if (screen.HoldsGrabs()) CloseSleepLock(sleepLock);

  Child child;
  char** childArgv = argv + 1;
  bool atPrompt = false;
  long nextStartMs = NowMs();
  long nextGrabCheckMs = NowMs() + kGrabCheckMs;
  for (;;) {
    if (child.pid < 0 && NowMs() >= nextStartMs) {
      screen.SetChildWindows(nullptr, 0);  // the old child's windows are gone
      if (!StartChild(child, childArgv, atPrompt)) nextStartMs = NowMs() + kRestartGapMs;
    }

    pollfd fds[3] = {{screen.ConnectionFd(), POLLIN, 0},
                     {childEvents, POLLIN, 0},
                     {child.channel, POLLIN, 0}};
    const long now = NowMs();
    int timeout = screen.HoldsGrabs() ? int(nextGrabCheckMs > now ? nextGrabCheckMs - now : 0)
                                      : kGrabRetryMs;
    if (child.pid < 0 && nextStartMs - now < timeout)
      timeout = int(nextStartMs > now ? nextStartMs - now : 0);
    if (screen.HasQueuedEvents()) timeout = 0;
    poll(fds, child.channel >= 0 ? 3 : 2, timeout);

    screen.HandleEvents();
    if (screen.Lost()) Reconnect(screen);
    if (!screen.HoldsGrabs() || NowMs() >= nextGrabCheckMs) {
      if (screen.TakeGrabs()) CloseSleepLock(sleepLock);
      nextGrabCheckMs = NowMs() + kGrabCheckMs;
    }
    if (child.channel >= 0) ReadChannel(child, screen);
    if (child.unlocked) Unlock(child, screen);
    if (fds[1].revents & POLLIN) {
      signalfd_siginfo info;
      while (read(childEvents, &info, sizeof info) > 0) {
      }
    }
    if (child.pid >= 0 && Reap(child)) {
      // Ended without the password: the lock holds, and the next child
      // asks for it at once.
      atPrompt = true;
      nextStartMs = child.startedMs + kRestartGapMs;
    }
  }
}
