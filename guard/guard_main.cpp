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
// the grabs, and runs PROGRAM ARGS twice as its children:
//
// - the picture child shows the saver. It gets no key: the first key ends
//   it (this program kills it) and brings the prompt; a real movement of the
//   mouse, as the saver counts one, ends it from inside, which does the same.
//   Nothing it sends can unlock.
// - the prompt child waits, hidden, until told to show the prompt, and gets
//   the keys from here as messages. Its message that the right password was
//   given is the one thing that ends the lock. When the prompt closes
//   without it, the saver starts again from its start.
//
// The settings (the verifier among them) were read once, before this
// program started, and come as two sealed memory files in
// MURAL_GUARD_SETTINGS: every child, however often started again, takes
// them from there, the picture child's without the verifier.
//
// However a child ends (a crash, a signal, a lost display connection, an
// exit), the screen stays covered and grabbed and it starts again, at the
// prompt. A prompt child that stops answering (stopped, hung) is sent
// SIGCONT, then killed and started again. Signals that end a process by
// default are ignored here; SIGKILL cannot be, which is why this process
// must be kept alive: it is the one that must not die.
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

#include <cstdint>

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
// The children keep these ignored: a stopped prompt child would lock the
// user out until the watchdog noticed.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// A child that ends sooner than this after its start waits out the rest
// before the next one starts, so that a child that cannot start at all does
// not spin; the prompt is still back within a second.
constexpr long kRestartGapMs = 500;
// How long the prompt child that has reported the right password is given to end.
constexpr long kChildEndMs = 3000;
// How often the grabs are tried while another client holds one.
constexpr int kGrabRetryMs = 50;
// How often grabs that are held are asked for again anyway: one that the
// server broke without a word comes back within this time.
constexpr int kGrabCheckMs = 250;
// How long the first child waits for the grabs before it starts anyway
// (the cover hides the screen meanwhile; the grabs keep being tried).
constexpr long kFirstGrabWaitMs = 1000;
// The prompt child starts when the saver's picture is up, or this long
// after the lock's start, whichever comes first.
constexpr long kFirstPromptDelayMs = 1000;
// The watchdog: the prompt child is asked for an answer this often; one
// that has not answered for kAnswerMs (kFirstAnswerMs after its start, while
// the toolkit starts), or has not shown the prompt kAnswerMs after being
// told to, is sent SIGCONT, and kContinueMs later, still silent, killed.
constexpr long kPingMs = 1000;
constexpr long kAnswerMs = 4000;
constexpr long kFirstAnswerMs = 8000;
constexpr long kContinueMs = 1000;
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

// "PICTURE,PROMPT": the two settings descriptors, taken out of the
// environment. Each must be a sealed memory file: nothing but whoever made
// it can have changed it.
bool TakeSettings(int& picture, int& prompt) {
  const char* text = getenv(guard::kSettingsVariable);
  picture = prompt = -1;
  if (text) {
    char* end = nullptr;
    const long a = strtol(text, &end, 10);
    if (*end == ',') {
      const long b = strtol(end + 1, &end, 10);
      if (*end == '\0' && a > 2 && b > 2 && a < 65536 && b < 65536 && a != b) {
        picture = int(a);
        prompt = int(b);
      }
    }
  }
  unsetenv(guard::kSettingsVariable);
  const int both[] = {picture, prompt};
  for (int fd : both) {
    const int seals = fd >= 0 ? fcntl(fd, F_GET_SEALS) : -1;
    if (seals < 0 || !(seals & F_SEAL_WRITE)) {
      picture = prompt = -1;
      return false;
    }
  }
  fcntl(picture, F_SETFD, FD_CLOEXEC);
  fcntl(prompt, F_SETFD, FD_CLOEXEC);
  return true;
}

struct Child {
  const char* role = nullptr;
  int settings = -1;  // handed to every start of this child
  pid_t pid = -1;
  int channel = -1;
  long startedMs = 0;
  long nextStartMs = 0;
  unsigned windowCount = 0;
  std::uint32_t windows[guard::kMaxWindows] = {};
  // The watchdog's view (the prompt child only).
  long answeredMs = 0;   // its last answer, or its start
  long pingedMs = 0;
  long continuedMs = 0;  // when SIGCONT was sent, 0 before
  long toldToShowMs = 0; // when it was told to show the prompt and has not yet
};

// Runs a child with the guard's environment and descriptors 0 to 2, the
// channel as kChildChannelFd, its settings as kChildSettingsFd, the signals
// back at their defaults but for the stop signals, which stay ignored.
bool StartChild(Child& child, char** argv) {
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
    for (int s : kStopSignals) signal(s, SIG_IGN);
    // Out of the way of 3 and 4 first, then into place.
    const int channel = fcntl(ends[1], F_DUPFD, 10);
    const int settings = fcntl(child.settings, F_DUPFD, 10);
    if (channel < 0 || settings < 0 || dup2(channel, guard::kChildChannelFd) < 0 ||
        dup2(settings, guard::kChildSettingsFd) < 0)
      _exit(127);
    close_range(guard::kChildSettingsFd + 1, ~0U, 0);
    static_assert(guard::kChildChannelFd == 3 && guard::kChildSettingsFd == 4);
    setenv(guard::kChannelVariable, "3", 1);
    setenv(guard::kRoleVariable, child.role, 1);
    execv(argv[0], argv);
    _exit(127);
  }
  close(ends[1]);
  child.pid = pid;
  child.channel = ends[0];
  child.startedMs = child.answeredMs = child.pingedMs = NowMs();
  child.continuedMs = child.toldToShowMs = 0;
  child.windowCount = 0;
  return true;
}

void Send(Child& child, const guard::Message& message) {
  if (child.channel >= 0) send(child.channel, &message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void Tell(Child& child, guard::MessageKind kind) {
  guard::Message message;
  message.kind = kind;
  Send(child, message);
}

// The next message of the child; false when none waits.
bool Receive(Child& child, guard::Message& message) {
  for (;;) {
    if (child.channel < 0) return false;
    const ssize_t n = recv(child.channel, &message, sizeof message, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (n <= 0) {  // the child closed it, or it broke: nothing more will come
      close(child.channel);
      child.channel = -1;
      return false;
    }
    if (n == sizeof message) return true;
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
  child.windowCount = 0;
  // Ended: the next one waits out the gap since this one's start.
  child.nextStartMs = child.startedMs + kRestartGapMs;
  return true;
}

void KillNow(Child& child) {
  if (child.pid < 0) return;
  kill(child.pid, SIGKILL);
  waitpid(child.pid, nullptr, 0);
  child.pid = -1;
  Reap(child);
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

// The lock's one loop, over its two children.
class Lock {
 public:
  Lock(guard::LockScreen& screen, char** argv, int pictureSettings, int promptSettings)
      : screen_(screen), argv_(argv) {
    picture_.role = guard::kPictureRole;
    picture_.settings = pictureSettings;
    prompt_.role = guard::kPromptRole;
    prompt_.settings = promptSettings;
  }

  [[noreturn]] void Run(int& sleepLock) {
    picture_.nextStartMs = prompt_.nextStartMs = NowMs();
    firstPromptMs_ = NowMs() + kFirstPromptDelayMs;
    long nextGrabCheckMs = NowMs() + kGrabCheckMs;
    for (;;) {
      StartWhatIsMissing();

      pollfd fds[4] = {{screen_.ConnectionFd(), POLLIN, 0},
                       {childEvents_, POLLIN, 0},
                       {picture_.channel, POLLIN, 0},
                       {prompt_.channel, POLLIN, 0}};
      const long now = NowMs();
      long timeout = kPingMs;
      if (nextGrabCheckMs - now < timeout) timeout = nextGrabCheckMs > now ? nextGrabCheckMs - now : 0;
      if (!screen_.HoldsGrabs()) timeout = kGrabRetryMs;
      for (const Child* c : children_)
        if (c->pid < 0 && Wanted(*c)) timeout = c->nextStartMs > NowMs() ? c->nextStartMs - NowMs() : 0;
      if (screen_.HasQueuedEvents()) timeout = 0;
      poll(fds, 4, int(timeout));

      screen_.HandleEvents();
      if (screen_.Lost()) Reconnect(screen_);
      // A grab broken without a word from the server shows only when asked
      // for again: both are asked for now and then, held or not.
      if (!screen_.HoldsGrabs() || NowMs() >= nextGrabCheckMs) {
        if (screen_.TakeGrabs()) CloseSleepLock(sleepLock);
        nextGrabCheckMs = NowMs() + kGrabCheckMs;
      }
      ReadPicture();
      ReadPrompt();
      HandKeys();
      if (fds[1].revents & POLLIN) {
        signalfd_siginfo info;
        while (read(childEvents_, &info, sizeof info) > 0) {
        }
      }
      if (picture_.pid >= 0 && Reap(picture_) && saver_) EndSaver();
      if (prompt_.pid >= 0 && Reap(prompt_) && !saver_) ShowWindows(prompt_);
      Watch(prompt_);
    }
  }

  void SetChildEvents(int fd) { childEvents_ = fd; }

 private:
  // The picture child runs only while the saver is up; the prompt child
  // always, hidden while the saver is.
  bool Wanted(const Child& c) const { return &c == &prompt_ || saver_; }

  void StartWhatIsMissing() {
    // The saver's first picture comes first: the prompt child starts once
    // it is up, or after a second, or at once when the prompt is due.
    for (Child* c : children_) {
      if (c->pid >= 0 || !Wanted(*c) || NowMs() < c->nextStartMs) continue;
      if (c == &prompt_ && saver_ && picture_.windowCount == 0 && NowMs() < firstPromptMs_) continue;
      if (!StartChild(*c, argv_)) {
        c->nextStartMs = NowMs() + kRestartGapMs;
        continue;
      }
      if (c == &prompt_ && !saver_) TellToShow();
    }
  }

  // Only the windows of the child in front are kept above the cover.
  void ShowWindows(const Child& c) { screen_.SetChildWindows(c.windows, c.windowCount); }

  void ReadPicture() {
    guard::Message message;
    while (Receive(picture_, message)) {
      if (message.kind != guard::kWindows) continue;  // nothing else it says counts
      Keep(picture_, message);
      if (saver_) ShowWindows(picture_);
    }
  }

  void ReadPrompt() {
    guard::Message message;
    while (Receive(prompt_, message)) {
      prompt_.answeredMs = NowMs();
      switch (message.kind) {
        case guard::kWindows:
          Keep(prompt_, message);
          if (prompt_.windowCount > 0) prompt_.toldToShowMs = 0;
          if (!saver_) ShowWindows(prompt_);
          break;
        case guard::kUnlock:
          Unlock();
        case guard::kPromptClosed:
          if (!saver_) StartSaver();
          break;
        default:
          break;
      }
    }
  }

  static void Keep(Child& c, const guard::Message& message) {
    c.windowCount = message.count < unsigned(guard::kMaxWindows) ? message.count : unsigned(guard::kMaxWindows);
    for (unsigned i = 0; i < c.windowCount; ++i) c.windows[i] = message.windows[i];
  }

  // At the saver the first key ends it and goes no further; at the prompt
  // keys go to the prompt once it is up, and wait for it until then.
  void HandKeys() {
    guard::Message key;
    if (saver_) {
      while (saver_ && screen_.TakeKey(key))
        if (key.count == 1) EndSaver();
      return;
    }
    if (prompt_.channel < 0 || prompt_.windowCount == 0) return;
    while (screen_.TakeKey(key)) Send(prompt_, key);
  }

  // The saver gives way to the prompt: the picture child is killed, not
  // asked, so that one that hangs or has been taken over goes all the same.
  void EndSaver() {
    saver_ = false;
    KillNow(picture_);
    ShowWindows(prompt_);
    TellToShow();
  }

  void StartSaver() {
    saver_ = true;
    picture_.nextStartMs = NowMs();
    screen_.SetChildWindows(nullptr, 0);
    StartWhatIsMissing();
  }

  void TellToShow() {
    prompt_.toldToShowMs = NowMs();
    Tell(prompt_, guard::kShowPrompt);
  }

  // A prompt child that does not answer, or does not show the prompt it was
  // told to show, is woken (it may only be stopped), then killed; the loop
  // starts it again, at the prompt when the prompt is due.
  void Watch(Child& c) {
    if (c.pid < 0) return;
    const long now = NowMs();
    if (now - c.pingedMs >= kPingMs) {
      Tell(c, guard::kPing);
      c.pingedMs = now;
    }
    const bool first = c.answeredMs == c.startedMs;
    const bool silent = now - c.answeredMs > (first ? kFirstAnswerMs : kAnswerMs);
    const bool hidden = c.toldToShowMs != 0 && now - c.toldToShowMs > (first ? kFirstAnswerMs : kAnswerMs);
    if (!silent && !hidden) {
      c.continuedMs = 0;
      return;
    }
    if (c.continuedMs == 0) {
      kill(c.pid, SIGCONT);
      c.continuedMs = now;
      return;
    }
    if (now - c.continuedMs < kContinueMs) return;
    KillNow(c);
    if (!saver_) ShowWindows(c);
  }

  [[noreturn]] void Unlock() {
    screen_.Release();
    KillNow(picture_);
    const long deadline = NowMs() + kChildEndMs;
    while (!Reap(prompt_) && NowMs() < deadline) SleepMs(10);
    KillNow(prompt_);
    std::_Exit(0);
  }

  guard::LockScreen& screen_;
  char** argv_;
  int childEvents_ = -1;
  Child picture_, prompt_;
  Child* const children_[2] = {&picture_, &prompt_};
  bool saver_ = true;  // the saver is up (else the prompt is due)
  long firstPromptMs_ = 0;
};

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
  int pictureSettings = -1, promptSettings = -1;
  if (!TakeSettings(pictureSettings, promptSettings)) {
    std::fprintf(stderr, "mural-guard: no settings were handed over in %s\n", guard::kSettingsVariable);
    return 2;
  }
  // The children wait on no other process: with no session bus they have
  // no accessibility bridge, no portal and nothing else that could hang
  // them, and nothing the user may have left running can.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mural-locked", 1);
  unsetenv("AT_SPI_BUS_ADDRESS");
  unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
  setenv("QT_ACCESSIBILITY", "0", 1);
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
  // The grabs come before any window of a child: keys typed from now on
  // reach no other program. Another client may hold one for a moment (an
  // open menu); the cover hides the screen while they are tried.
  const long firstDeadline = NowMs() + kFirstGrabWaitMs;
  while (!screen.TakeGrabs() && NowMs() < firstDeadline) {
    screen.HandleEvents();
    if (screen.Lost()) Reconnect(screen);
    SleepMs(kGrabRetryMs / 5);
  }
  if (screen.HoldsGrabs()) CloseSleepLock(sleepLock);

  Lock lock(screen, argv + 1, pictureSettings, promptSettings);
  lock.SetChildEvents(childEvents);
  lock.Run(sleepLock);
}
