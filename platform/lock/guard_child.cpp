#include "platform/lock/guard_child.h"

#include "guard/channel.h"

#include <sys/socket.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <X11/keysym.h>  // after the toolkit's headers: names only, no macros they use

namespace platform {
namespace {

void Send(const guard::Message& message) {
  if (!UnderLockGuard()) return;
  send(guard::kChildChannelFd, &message, sizeof message, MSG_NOSIGNAL);
}

void Tell(guard::MessageKind kind) {
  guard::Message message;
  message.kind = kind;
  Send(message);
}

// X's key symbols as the toolkit's keys: the keys that work the prompt and
// its notice, the modifiers, and every key that types a character.
int QtKeyOf(std::uint32_t keysym, const QString& text) {
  struct Pair {
    std::uint32_t keysym;
    int key;
  };
  static constexpr Pair kKeys[] = {
      {XK_Return, Qt::Key_Return},     {XK_KP_Enter, Qt::Key_Enter},     {XK_Escape, Qt::Key_Escape},
      {XK_Tab, Qt::Key_Tab},           {XK_ISO_Left_Tab, Qt::Key_Backtab}, {XK_BackSpace, Qt::Key_Backspace},
      {XK_Delete, Qt::Key_Delete},     {XK_KP_Delete, Qt::Key_Delete},   {XK_Insert, Qt::Key_Insert},
      {XK_Home, Qt::Key_Home},         {XK_KP_Home, Qt::Key_Home},       {XK_End, Qt::Key_End},
      {XK_KP_End, Qt::Key_End},        {XK_Left, Qt::Key_Left},          {XK_KP_Left, Qt::Key_Left},
      {XK_Right, Qt::Key_Right},       {XK_KP_Right, Qt::Key_Right},     {XK_Up, Qt::Key_Up},
      {XK_KP_Up, Qt::Key_Up},          {XK_Down, Qt::Key_Down},          {XK_KP_Down, Qt::Key_Down},
      {XK_Page_Up, Qt::Key_PageUp},    {XK_Page_Down, Qt::Key_PageDown}, {XK_Menu, Qt::Key_Menu},
      {XK_Shift_L, Qt::Key_Shift},     {XK_Shift_R, Qt::Key_Shift},      {XK_Control_L, Qt::Key_Control},
      {XK_Control_R, Qt::Key_Control}, {XK_Alt_L, Qt::Key_Alt},          {XK_Alt_R, Qt::Key_Alt},
      {XK_Super_L, Qt::Key_Super_L},   {XK_Super_R, Qt::Key_Super_R},    {XK_Caps_Lock, Qt::Key_CapsLock},
      {XK_space, Qt::Key_Space},
  };
  for (const Pair& p : kKeys)
    if (p.keysym == keysym) return p.key;
  if (keysym >= XK_F1 && keysym <= XK_F12) return Qt::Key_F1 + int(keysym - XK_F1);
  // Latin-1 symbols are their characters; so are the Unicode ones.
  char32_t c = 0;
  if (keysym >= 0x20 && keysym <= 0xff) c = keysym;
  else if (keysym >= 0x1000100 && keysym <= 0x110ffff) c = keysym - 0x1000000;
  else if (!text.isEmpty()) c = text.at(0).unicode();
  if (c == 0) return Qt::Key_unknown;
  const QString upper = QString::fromUcs4(&c, 1).toUpper();
  return upper.size() == 1 ? upper.at(0).unicode() : int(c);
}

// The core protocol's modifier bits (X.h's names clash with the toolkit's).
constexpr std::uint32_t kShift = 1 << 0, kControl = 1 << 2, kMod1 = 1 << 3, kMod4 = 1 << 6;

Qt::KeyboardModifiers ModifiersOf(std::uint32_t state, std::uint32_t keysym) {
  Qt::KeyboardModifiers m;
  if (state & kShift) m |= Qt::ShiftModifier;
  if (state & kControl) m |= Qt::ControlModifier;
  if (state & kMod1) m |= Qt::AltModifier;
  if (state & kMod4) m |= Qt::MetaModifier;
  if (keysym >= XK_KP_Space && keysym <= XK_KP_9) m |= Qt::KeypadModifier;
  return m;
}

// The child's end of the channel, and the window reporter. Each top-level
// window is made an override-redirect window as soon as its native window
// exists (and again before it is mapped, should its flags have been set
// anew since), so that no window manager frames it, places it or puts it
// behind the guard's cover (or, in a saver that locks by itself, its own
// override-redirect cover): not even a move made before the show goes
// through one, whose late answer could put the window back where it was
// made. Shown and hidden, the windows are reported to the guard, the latest
// shown on top. Without the guard (linked false) nothing is reported or
// read.
class GuardLink : public QObject {
 public:
  explicit GuardLink(bool linked) : linked_(linked) {
    qApp->installEventFilter(this);
    if (linked_) {
      notifier_ = new QSocketNotifier(guard::kChildChannelFd, QSocketNotifier::Read, this);
      connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    }
    retry_.setSingleShot(true);
    retry_.setInterval(kActivationRetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] { Deliver(); });
  }

  void WaitForPrompt() {
    Read();
    if (!promptDue_) {
      QEventLoop wait;
      waiting_ = &wait;
      wait.exec();
      waiting_ = nullptr;
    }
    promptDue_ = false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type kind = event->type();
    // Under the guard no key comes through X but another client's.
    if (linked_ &&
        (kind == QEvent::KeyPress || kind == QEvent::KeyRelease || kind == QEvent::ShortcutOverride ||
         kind == QEvent::InputMethod) &&
        event->spontaneous())
      return true;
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
    if (kind == QEvent::Show) QTimer::singleShot(0, this, [this] { Deliver(); });
    return false;
  }

 private:
  static constexpr int kActivationRetryMs = 10;
  // Keys wait this many retries for their window to be the active one; then
  // they go to it all the same.
  static constexpr int kActivationRetries = 50;
  static constexpr std::size_t kMaxPendingKeys = 64;

  void Report() {
    guard::Message message;
    message.kind = guard::kWindows;
    for (const QPointer<QWidget>& w : shown_) {
      if (!w || message.count == guard::kMaxWindows) continue;
      message.windows[message.count++] = static_cast<std::uint32_t>(w->winId());
    }
    Send(message);
  }

  void Read() {
    if (!linked_) return;
    for (;;) {
      guard::Message message;
      const ssize_t n = recv(guard::kChildChannelFd, &message, sizeof message, MSG_DONTWAIT);
      if (n == 0) std::_Exit(1);  // the guard is gone: nothing left to lock
      if (n < 0) return;
      if (n != sizeof message) continue;
      switch (message.kind) {
        case guard::kPing:
          Tell(guard::kPong);
          break;
        case guard::kShowPrompt:
          promptDue_ = true;
          if (waiting_) waiting_->quit();
          break;
        case guard::kKey:
          if (pending_.size() < kMaxPendingKeys) pending_.push_back(message);
          Deliver();
          break;
        default:
          break;
      }
    }
  }

  QWidget* Top() const {
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
      if (*it && (*it)->isVisible()) return *it;
    return nullptr;
  }

  // One key at a time, to the focused control of the top window: a key may
  // open a window (the wrong-password notice) whose own loop then takes the
  // keys that follow, as it would take them from the keyboard.
  void Deliver() {
    while (!pending_.empty()) {
      QWidget* top = Top();
      if (!top) return;  // the next window shown takes them
      if (QApplication::activeWindow() != top && retries_ < kActivationRetries) {
        top->activateWindow();
        ++retries_;
        if (!retry_.isActive()) retry_.start();
        return;
      }
      retries_ = 0;
      const guard::Message key = pending_.front();
      pending_.pop_front();
      const QString text = QString::fromLatin1(key.text, int(std::min<std::uint32_t>(key.textLength, guard::kMaxKeyText)));
      QWidget* target = top->focusWidget() ? top->focusWidget() : top;
      QKeyEvent event(key.count ? QEvent::KeyPress : QEvent::KeyRelease, QtKeyOf(key.keysym, text),
                      ModifiersOf(key.state, key.keysym), text);
      QApplication::sendEvent(target, &event);
    }
  }

  const bool linked_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer retry_;
  int retries_ = 0;
  std::vector<QPointer<QWidget>> shown_;
  std::deque<guard::Message> pending_;
  bool promptDue_ = false;
  QEventLoop* waiting_ = nullptr;
};

GuardLink* link = nullptr;

}  // namespace

void StartGuardLink() {
  if (!UnderLockGuard() || link) return;
  link = new GuardLink(true);  // for the program's life
}

void WatchLockWindows() {
  if (link) return;
  link = new GuardLink(UnderLockGuard());
}

void WaitForPromptRequest() {
  if (link) link->WaitForPrompt();
}

void ReportPromptClosed() { Tell(guard::kPromptClosed); }

void ReportUnlocked() { Tell(guard::kUnlock); }

}  // namespace platform
