#include "platform/lock/sysmodal.h"

#include "platform/lock/guard_child.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// How often the top window is raised again and, while it lacks them, the
// grabs are tried again.
constexpr int kTickMs = 100;

class SysModalStack : public QObject {
 public:
  SysModalStack() {
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, [this] { Reassert(); });
  }

  unsigned long Push(QWidget* window) {
    Prune();
    const unsigned long previous = entries_.empty() ? 0 : HandleOf(entries_.back().window);
    std::erase_if(entries_, [window](const Entry& e) { return e.window == window; });
    entries_.push_back(Entry{window, false});
    window->installEventFilter(this);
    holder_ = nullptr;  // the new window must take the grabs for itself
    tick_.start();
    Reassert();
    return previous;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A window that appears takes the grabs at once; one that goes hands
    // them back to the window beneath at once.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
      if (event->type() == QEvent::Hide && watched == holder_) holder_ = nullptr;
      QTimer::singleShot(0, this, [this] { Reassert(); });
    }
    return false;
  }

 private:
  struct Entry {
    QPointer<QWidget> window;
    bool shown;  // has been on screen: once hidden again it has closed
  };

  static unsigned long HandleOf(const QPointer<QWidget>& w) {
    return w ? static_cast<unsigned long>(w->winId()) : 0;
  }

  void Prune() {
    std::erase_if(entries_, [](const Entry& e) { return !e.window || (e.shown && !e.window->isVisible()); });
  }

  void Reassert() {
    Prune();
    if (entries_.empty()) {
      tick_.stop();
      holder_ = nullptr;
      return;
    }
    Entry& top = entries_.back();
    QWidget* w = top.window;
    if (!w->isVisible()) return;  // not shown yet: the next tick tries
    top.shown = true;
    w->raise();
    if (holder_ == w) return;
    QWindow* handle = w->windowHandle();
    if (!handle) return;
    w->activateWindow();
    if (UnderLockGuard()) {  // the guard holds the grabs and passes input to the top window
      holder_ = w;
      return;
    }
    const bool keyboard = handle->setKeyboardGrabEnabled(true);
    handle->setMouseGrabEnabled(true);
    if (keyboard) holder_ = w;
  }

  std::vector<Entry> entries_;
  QPointer<QWidget> holder_;  // the window that holds the keyboard grab
  QTimer tick_;
};

SysModalStack& Stack() {
  // Lives as long as the application: the program's windows come and go.
  static SysModalStack* stack = new SysModalStack;
  return *stack;
}

}  // namespace

unsigned long SetSysModalWindow(unsigned long handle) {
  QWidget* window = QWidget::find(static_cast<WId>(handle));
  if (!window) return 0;
  return Stack().Push(window->window());
}


}  // namespace platform
