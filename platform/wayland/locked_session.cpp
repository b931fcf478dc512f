#include "platform/wayland/locked_session.h"

#include "platform/wayland/session_lock.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform::wayland {
namespace {

// The lock this process holds, if any; the pipe on which the supervisor
// hears that the lock ended with the right password.
std::unique_ptr<SessionLock> theLock;
int toSupervisor = -1;
bool restarted = false;

void Tell(char byte) {
  if (toSupervisor >= 0) (void)!write(toSupervisor, &byte, 1);
}

constexpr char kUnlockedByte = 'U';
// A child that could not lock the session at all (the compositor refused it):
// starting it again would not help.
constexpr int kCannotLockStatus = 3;

[[noreturn]] void Refuse(const std::string& reason) {
  std::fprintf(stderr, "mural: %s\n", reason.c_str());
  std::_Exit(1);
}

// How long a locking child may say nothing (no heartbeat) before it is
// replaced: it is stopped, or it hangs waiting on something.
constexpr int kHeartbeatMs = 500;
constexpr int kLongestSilenceMs = 4000;
constexpr char kHeartbeatByte = '.';
constexpr int kUnlockedStatus = -1;

// Waits for the child to end, reading what it says: its heartbeat, or that
// the lock ended with the right password. A child silent too long is sent
// SIGCONT (it may have been stopped) and killed: the compositor keeps the
// session locked, and the next child asks for the password. Returns the
// child's wait status, or kUnlockedStatus.
int WatchChild(pid_t child, int channel) {
  bool unlocked = false;
  int silentMs = 0;
  for (;;) {
    pollfd p = {channel, POLLIN, 0};
    const int ready = poll(&p, 1, kHeartbeatMs);
    if (ready > 0) {
      char bytes[64];
      const ssize_t n = read(channel, bytes, sizeof bytes);
      if (n > 0) {
        silentMs = 0;
        unlocked = unlocked || std::memchr(bytes, kUnlockedByte, size_t(n)) != nullptr;
        continue;
      }
      if (n == 0) break;  // the child has ended
    } else if (ready == 0) {
      silentMs += kHeartbeatMs;
      if (silentMs >= kLongestSilenceMs) {
        kill(child, SIGCONT);
        kill(child, SIGKILL);
      }
    }
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return unlocked ? kUnlockedStatus : status;
}

// The supervisor: starts the locking child, and again at the prompt whenever
// it ends without having said that the right password was given. It ignores
// the signals a launcher or a terminal sends, like the X11 guard: ending it
// would leave a locked session with no one to start the prompt again.
void Supervise() {
  for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGUSR1, SIGUSR2, SIGPIPE})
    std::signal(s, SIG_IGN);
  for (int generation = 0;; ++generation) {
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) Refuse(std::string("cannot start the lock: ") + std::strerror(errno));
    const pid_t child = fork();
    if (child < 0) Refuse(std::string("cannot start the lock: ") + std::strerror(errno));
    if (child == 0) {
      close(channel[0]);
      for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE}) std::signal(s, SIG_DFL);
      // Stop signals stay ignored: a stopped child would leave the user
      // before a lock that answers nothing.
      toSupervisor = channel[1];
      restarted = generation > 0;
      return;
    }
    close(channel[1]);
    const auto started = std::chrono::steady_clock::now();
    const int status = WatchChild(child, channel[0]);
    close(channel[0]);
    if (status == kUnlockedStatus) std::_Exit(0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotLockStatus) std::_Exit(1);
    // A child that fails at once is not started again at once: that would
    // spin the processor. One that ran a while is replaced without delay.
    if (std::chrono::steady_clock::now() - started < std::chrono::seconds(1)) usleep(100 * 1000);
  }
}

// Sets the toolkit up to draw off screen on one screen of the lock's size,
// with no frames around windows: the configuration is handed over in an
// anonymous file, so nothing is left on disk.
void DrawOffScreenAt(int width, int height) {
  const std::string config = "{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"lock\", \"x\": 0, \"y\": 0, "
                             "\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
                             ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
  const int fd = memfd_create("mural-offscreen", 0);
  if (fd < 0 || write(fd, config.data(), config.size()) != ssize_t(config.size()))
    Refuse(std::string("cannot prepare the lock's drawing: ") + std::strerror(errno));
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=/proc/self/fd/" + std::to_string(fd)).c_str(), 1);
  // The locked program needs no accessibility bus, which could keep it
  // waiting on another process.
  setenv("QT_ACCESSIBILITY", "0", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
}

// Keysyms to the toolkit's keys: the keys the windows answer beyond text.
int ToolkitKey(const Key& key) {
  struct Pair {
    uint32_t keysym;
    int key;
  };
  static constexpr Pair kKeys[] = {
      {XKB_KEY_Return, Qt::Key_Return},     {XKB_KEY_KP_Enter, Qt::Key_Enter},
      {XKB_KEY_Escape, Qt::Key_Escape},     {XKB_KEY_BackSpace, Qt::Key_Backspace},
      {XKB_KEY_Tab, Qt::Key_Tab},           {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab},
      {XKB_KEY_Delete, Qt::Key_Delete},     {XKB_KEY_Insert, Qt::Key_Insert},
      {XKB_KEY_Home, Qt::Key_Home},         {XKB_KEY_End, Qt::Key_End},
      {XKB_KEY_Left, Qt::Key_Left},         {XKB_KEY_Right, Qt::Key_Right},
      {XKB_KEY_Up, Qt::Key_Up},             {XKB_KEY_Down, Qt::Key_Down},
      {XKB_KEY_Page_Up, Qt::Key_PageUp},    {XKB_KEY_Page_Down, Qt::Key_PageDown},
      {XKB_KEY_Shift_L, Qt::Key_Shift},     {XKB_KEY_Shift_R, Qt::Key_Shift},
      {XKB_KEY_Control_L, Qt::Key_Control}, {XKB_KEY_Control_R, Qt::Key_Control},
      {XKB_KEY_Alt_L, Qt::Key_Alt},         {XKB_KEY_Alt_R, Qt::Key_Alt},
      {XKB_KEY_space, Qt::Key_Space},
  };
  for (const Pair& p : kKeys)
    if (p.keysym == key.keysym) return p.key;
  if (key.keysym >= XKB_KEY_F1 && key.keysym <= XKB_KEY_F12) return Qt::Key_F1 + int(key.keysym - XKB_KEY_F1);
  const QString text = QString::fromStdString(key.text);
  if (!text.isEmpty()) return text.toUpper().at(0).unicode();
  return Qt::Key_unknown;
}

// The visible windows, bottom first: the active one last, above the rest.
std::vector<QWidget*> WindowsBottomFirst() {
  std::vector<QWidget*> windows;
  QWidget* active = QApplication::activeModalWidget();
  if (!active) active = QApplication::activeWindow();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w != active) windows.push_back(w);
  if (active && active->isVisible()) windows.push_back(active);
  return windows;
}

// Draws the windows into the lock as they change, and passes input to them.
class Mirror : public QObject {
 public:
  explicit Mirror(SessionLock& lock) : lock_(lock) {
    notifier_ = new QSocketNotifier(lock.Descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Pump(); });
    // The toolkit reads nothing from the connection: what is queued on it
    // is taken before the event loop sleeps.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] { Pump(); });
    frameTimer_.setInterval(30);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { ShowFrame(); });
    frameTimer_.start();
    // The supervisor replaces a child that stops answering.
    heartbeat_.setInterval(kHeartbeatMs);
    connect(&heartbeat_, &QTimer::timeout, this, [] { Tell(kHeartbeatByte); });
    heartbeat_.start();
    lock.onKey = [this](const Key& key) { PassKey(key); };
    lock.onPointerMotion = [](double x, double y) { QCursor::setPos(int(x), int(y)); };
    lock.onPointerButton = [](double x, double y) { PassClick(int(x), int(y)); };
  }

 private:
  void Pump() {
    if (!lock_.Dispatch()) std::_Exit(1);  // the compositor keeps the session locked
  }

  void ShowFrame() {
    const int width = lock_.Width(), height = lock_.Height();
    if (width <= 0 || height <= 0) return;
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(Qt::black);
    {
      QPainter painter(&frame);
      for (QWidget* w : WindowsBottomFirst()) w->render(&painter, w->geometry().topLeft());
    }
    if (frame == last_) return;
    last_ = frame;
    lock_.Show(reinterpret_cast<const uint32_t*>(frame.constBits()), width, height, int(frame.bytesPerLine()));
  }

  static QWidget* KeyTarget() {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    const std::vector<QWidget*> windows = WindowsBottomFirst();
    return windows.empty() ? nullptr : windows.back();
  }

  static void PassKey(const Key& key) {
    QWidget* target = KeyTarget();
    if (!target) return;
    Qt::KeyboardModifiers modifiers;
    if (key.shift) modifiers |= Qt::ShiftModifier;
    if (key.control) modifiers |= Qt::ControlModifier;
    if (key.alt) modifiers |= Qt::AltModifier;
    const int qtKey = ToolkitKey(key);
    const QString text = QString::fromStdString(key.text);
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QApplication::sendEvent(target, &press);
    if (QWidget* after = KeyTarget()) {  // the press may have closed the window
      QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
      QApplication::sendEvent(after, &release);
    }
  }

  static void PassClick(int x, int y) {
    const std::vector<QWidget*> windows = WindowsBottomFirst();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      QWidget* top = *it;
      if (!top->geometry().contains(x, y)) continue;
      const QPoint local = top->mapFromGlobal(QPoint(x, y));
      QWidget* target = top->childAt(local);
      if (!target) target = top;
      const QPointF at = target->mapFromGlobal(QPointF(x, y));
      QMouseEvent press(QEvent::MouseButtonPress, at, QPointF(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
      QMouseEvent release(QEvent::MouseButtonRelease, at, QPointF(x, y), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QApplication::sendEvent(target, &release);
      return;
    }
  }

  SessionLock& lock_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer frameTimer_, heartbeat_;
  QImage last_;
};

// The off-screen platform says of every raise and grab that it has none;
// the lock needs neither, so those lines are not printed.
QtMessageHandler otherMessages = nullptr;
void QuietOffScreenWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (otherMessages) otherMessages(type, context, message);
}

}  // namespace

void LockSessionBeforeToolkit() {
  // Where no lock can be had, nothing is shown and nothing is started.
  if (!CompositorOffersSessionLock()) {
    if (!std::getenv("WAYLAND_DISPLAY") || !*std::getenv("WAYLAND_DISPLAY"))
      Refuse("this is a Wayland session, but WAYLAND_DISPLAY names no compositor to lock");
    Refuse("this compositor offers no session lock; use its own locker");
  }
  Supervise();
  std::string error;
  theLock = SessionLock::Lock(&error);
  if (!theLock) {
    std::fprintf(stderr, "mural: %s\n", error.c_str());
    std::_Exit(kCannotLockStatus);
  }
  // The windows are drawn at the size the compositor gave the first output.
  for (int i = 0; i < 100 && theLock->Width() <= 0; ++i) theLock->Dispatch(), usleep(10 * 1000);
  DrawOffScreenAt(theLock->Width() > 0 ? theLock->Width() : 1024, theLock->Height() > 0 ? theLock->Height() : 768);
}


void ShowWindowsInLock() {
  if (!theLock) return;
  static Mirror* mirror = [] {
    otherMessages = qInstallMessageHandler(QuietOffScreenWarnings);
    return new Mirror(*theLock);  // for the program's life
  }();
  (void)mirror;
}

bool RestartedAfterLockEnded() { return restarted; }

void UnlockSession() {
  if (!theLock) return;
  theLock->Unlock();
  Tell(kUnlockedByte);
}

}  // namespace platform::wayland
