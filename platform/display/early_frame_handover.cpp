#include "platform/display/early_frame_handover.h"

#include "platform/display/early_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>

namespace platform {
namespace {

::Display* ToolkitDisplay() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->display() : nullptr;
}

// Waits for the window's first paint; when the event loop next comes round,
// the paint has been handed to the display connection.
class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget* window, std::function<void()> painted) : QObject(window), painted_(std::move(painted)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, this, [this] {
        // What the toolkit sent is drawn before the early frame is taken off.
        if (::Display* dpy = ToolkitDisplay()) XSync(dpy, False);
        if (painted_) painted_();
        TakeDownEarlyFrame();
        deleteLater();
      });
    }
    return false;
  }

 private:
  std::function<void()> painted_;
  bool seen_ = false;
};

}  // namespace

void ReplaceEarlyFrameWhenPainted(QWidget* window, std::function<void()> painted) {
  if (!EarlyFrameShown()) return;
  ::Display* dpy = ToolkitDisplay();
  if (dpy == nullptr) {
    if (painted) painted();
    TakeDownEarlyFrame();
    return;
  }
  // No background: mapped over the early frame, the window shows what is
  // below it until it paints.
  XSetWindowBackgroundPixmap(dpy, static_cast<Window>(window->winId()), None);
  new FirstPaint(window, std::move(painted));
}

}  // namespace platform
