#include "platform/forms/window.h"

#include "platform/app.h"
#include "platform/clock.h"
#include "platform/display/early_frame.h"
#include "platform/display/early_frame_handover.h"
#include "platform/display/host_window.h"
#include "platform/display/window_frame.h"
#include "platform/forms/button.h"
#include "platform/forms/qt_support.h"
#include "platform/forms/timer.h"
#include "platform/lock/guard_child.h"

#include <QPushButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace forms {

// Window-level events: closing from the frame, and the Enter and Esc keys
// that press the default and cancel buttons.
class WindowBridge : public QObject {
 public:
  WindowBridge(Window& window, QWidget* widget) : QObject(widget), window_(window), widget_(widget) {
    // Installed on the application, so that Enter and Esc are seen before
    // the focused child takes them; events of other windows pass untouched.
    qApp->installEventFilter(this);
  }

  Window& window() const { return window_; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != widget_) return false;
    if (event->type() == QEvent::WindowStateChange && target == widget_) {
      // Put back after Qt has finished with the change.
      QTimer::singleShot(0, widget_, [this] { window_.KeepNormalState(); });
      return false;
    }
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && window_.default_) {
      // The dark outline goes with Enter: to a focused button, and back.
      if (QWidget* button = window_.default_->widget()) button->update();
      return false;
    }
    if (event->type() == QEvent::Close) {
      if (target != widget_) return false;
      event->ignore();
      if (window_.closable_) window_.Unload();
      return true;
    }
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool enterOrEsc = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                              key->key() == Qt::Key_Escape;
      if (!enterOrEsc) return false;
      if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // keep these keys from Qt's own shortcuts
        return false;
      }
      return window_.HandleKey(key->key());
    }
    return false;
  }

 private:
  Window& window_;
  QWidget* widget_;
};

// The classic caption bar: the title in white bold on navy, centred, a
// black line below.
class CaptionBar : public QWidget {
 public:
  static constexpr int kHeight = 19;  // pixels, with the line
  explicit CaptionBar(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 128));
    p.setPen(QColor(0, 0, 0));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    QFont f = window()->font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255));
    p.drawText(rect().adjusted(2, 0, -2, -1), Qt::AlignCenter, window()->windowTitle());
  }
};

namespace {

QWidget* NewTopLevel() {
  auto* w = new QWidget(nullptr, Qt::Window | Qt::Dialog);
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  // The window itself is no stop for Tab: the focus goes round its controls,
  // and keys reach the window when none of them has it.
  w->setFocusPolicy(Qt::NoFocus);
  return w;
}

// The windows being shown, the one whose loop runs last: a window shown
// from a handler belongs to the window that handler runs in.
std::vector<Window*>& ShownWindows() {
  static std::vector<Window*> shown;
  return shown;
}

}  // namespace

Window::Window() : Control(NewTopLevel()) {
  new WindowBridge(*this, widget());  // goes with the widget
}

Window::~Window() {
  for (Timer* t : timers_) t->Stop();
}

void Window::AddTimer(Timer* timer) { timers_.push_back(timer); }
void Window::RemoveTimer(Timer* timer) { std::erase(timers_, timer); }

bool Window::HandleKey(int qtKey) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus->window() != widget() || !widget()->isVisible()) return false;
  CommandButton* target = nullptr;
  if (qtKey == Qt::Key_Escape) {
    target = cancel_;
  } else if (auto* focusedButton = qobject_cast<QPushButton*>(focus)) {
    focusedButton->animateClick();
    return true;
  } else {
    target = default_;
  }
  if (!target || !target->Enabled() || !target->Visible()) return false;
  target->Press();
  return true;
}

void Window::ShowModal() {
  loaded_ = true;
  unloaded_ = false;
  owner_ = nullptr;
  for (auto it = ShownWindows().rbegin(); it != ShownWindows().rend() && !owner_; ++it)
    if (!(*it)->unloaded_) owner_ = *it;
  ShownWindows().push_back(this);
  struct Done {
    Window* window;
    ~Done() {
      std::erase(ShownWindows(), window);
      window->owner_ = nullptr;
    }
  } done{this};

  QWidget* w = widget();
  // The size it was kept at when last shown is free again for the load.
  w->setMinimumSize(0, 0);
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  for (Timer* t : timers_) t->Restart();
  Form_Load();
  if (unloaded_) return;

  Show();
  if (initialFocus_ && initialFocus_->Enabled()) {
    initialFocus_->SetFocus();
  } else if (initialFocus_) {
    for (Control* c : tabOrder_) {
      if (c->Enabled() && c->Visible()) {
        c->SetFocus();
        break;
      }
    }
  }
  Form_Shown();
  platform::GetClock().RunUntil([this] { return unloaded_; });
}

void Window::Show() {
  QWidget* w = widget();
  if (platform::InHostWindow()) {
    // The host saver owns the input: shown in its window, never activated.
    const bool surface = state_ == WindowState::Maximized;
    platform::ShowInHostWindow(w, surface, [this] { Form_Resize(); });
    return;
  }
  w->setWindowModality(Qt::ApplicationModal);
  if (state_ == WindowState::Maximized) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      w->setGeometry(screen->geometry());
      frameAt_ = {screen->geometry().x(), screen->geometry().y()};
    }
  }
  if (ownCaption_) FrameWidth();  // the caption bar is in place before the show
  PrepareFrame(true);
  // Once painted over the early frame, the window takes the input the early
  // frame may still hold, before that goes.
  if (screenSurface_)
    platform::ReplaceEarlyFrameWhenPainted(w, [this] {
      if (grabWanted_ && !keyboardGrabbed_ && !unloaded_) GrabInput();
    });
  w->show();
  w->raise();
  w->activateWindow();
}

void Window::Unload() {
  if (!loaded_ || unloaded_) return;
  unloaded_ = true;
  Form_Unload();
  if (endsProgram_) {
    // The window leaves the screen before the process ends, not when the
    // server gets round to the ended program's resources.
    if (widget() && widget()->testAttribute(Qt::WA_WState_Created)) platform::UnmapAtOnce(Handle());
    platform::EndProgram();
  }
  for (Timer* t : timers_) t->Stop();
  loaded_ = false;
  ReleaseInput();
  if (QWidget* w = widget()) {
    frameAt_ = {w->x(), w->y()};  // a frame the user moved is shown there again
    w->hide();
  }
  platform::TakeDownEarlyFrame();  // a window closed before it painted
  // The keyboard goes back to the window this one was shown over (on a bare
  // server nobody else would give it back).
  if (owner_ && !owner_->unloaded_ && owner_->widget() && owner_->widget()->isVisible())
    owner_->widget()->activateWindow();
  platform::GetClock().Wake();
}

void Window::SetCaption(const std::string& caption) {
  QWidget* w = widget();
  w->setWindowTitle(ToQString(caption));
  // Qt puts the program's name in place of an empty title.
  if (caption.empty() && w->testAttribute(Qt::WA_WState_Created)) platform::SetEmptyTitle(Handle());
}

void Window::SetBorderStyle(BorderStyle style) {
  border_ = style;
  frameExtra_.reset();
  QWidget* w = widget();
  Qt::WindowFlags flags = Qt::Window | Qt::Dialog;
  if (style == BorderStyle::None) flags |= Qt::FramelessWindowHint;
  if (!closable_) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  w->setWindowFlags(flags);
}

void Window::PrepareFrame(bool place) {
  if (screenSurface_) return;  // no window manager sees it
  QWidget* w = widget();
  if (border_ != BorderStyle::Sizable) w->setFixedSize(w->size());
  w->winId();  // the native window, for the hints
  if (QWindow* handle = w->windowHandle()) {
    QWidget* owner = owner_ ? owner_->widget() : nullptr;
    handle->setTransientParent(owner ? owner->windowHandle() : nullptr);
    // Tell the window manager the frame's place (at the show only: while
    // the window is measured, CenterForm has not placed it yet). The
    // widget's own geometry is made the same as its native window's, or
    // the show would put the window back at the widget's idea of it, taken
    // as the place of its inside.
    if (place && QGuiApplication::platformName() == "xcb") {
      handle->setFramePosition(QPoint(frameAt_.first, frameAt_.second));
      w->setGeometry(handle->geometry());
    } else if (place) {
      w->move(frameAt_.first, frameAt_.second);
    }
  }
  platform::KeepWindowsUnrolled();
  if (border_ != BorderStyle::Sizable)
    platform::SetFrameHints(Handle(), {.decorated = border_ != BorderStyle::None, .systemMenu = closable_});
  if (w->windowTitle().isEmpty()) platform::SetEmptyTitle(Handle());
}

int Window::Left() const {
  return widget()->isVisible() ? Control::Left() : PixelsToTwips(frameAt_.first);
}

int Window::Top() const {
  return widget()->isVisible() ? Control::Top() : PixelsToTwips(frameAt_.second);
}

void Window::SetLeft(int twips) {
  frameAt_.first = TwipsToPixels(twips);
  if (widget()->isVisible()) Control::SetLeft(twips);
}

void Window::SetTop(int twips) {
  frameAt_.second = TwipsToPixels(twips);
  if (widget()->isVisible()) Control::SetTop(twips);
}

void Window::Move(int left, int top, int width, int height) {
  frameAt_ = {TwipsToPixels(left), TwipsToPixels(top)};
  if (widget()->isVisible()) {
    Control::Move(left, top, width, height);
  } else {
    SetWidth(width);
    SetHeight(height);
  }
}

int Window::FrameWidth() {
  if (!frameExtra_) {
    PrepareFrame(false);
    const platform::FrameExtents e = platform::FrameExtentsOf(Handle());
    if (ownCaption_ && !captionBar_ && e.left + e.right + e.top + e.bottom == 0) AddCaptionBar();
    // The window manager counts the screen's pixels; the twips count the
    // toolkit's, which are larger at a scale factor above 1.
    const double ratio = widget()->devicePixelRatioF();
    frameExtra_ = {static_cast<int>(std::lround((e.left + e.right) / ratio)),
                   static_cast<int>(std::lround((e.top + e.bottom) / ratio))};
  }
  return Width() + PixelsToTwips(frameExtra_->first);
}

void Window::AddCaptionBar() {
  QWidget* w = widget();
  const int bar = CaptionBar::kHeight;
  for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->move(child->x(), child->y() + bar);
  captionBar_ = new CaptionBar(w);
  captionBar_->setGeometry(0, 0, w->width(), bar);
  captionBar_->show();
  w->setMinimumSize(0, 0);
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  w->resize(w->width(), w->height() + bar);
  if (border_ != BorderStyle::Sizable) w->setFixedSize(w->size());
}

int Window::FrameHeight() {
  FrameWidth();
  return Height() + PixelsToTwips(frameExtra_->second);
}

void Window::KeepNormalState() {
  QWidget* w = widget();
  if (screenSurface_ || !loaded_ || unloaded_ || !w) return;
  constexpr Qt::WindowStates kNotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
  if (!(w->windowState() & kNotNormal)) return;
  // A modal window out of sight would leave the user nothing to click.
  w->setWindowState(w->windowState() & ~kNotNormal);
  w->show();
  w->raise();
  w->activateWindow();
}

void Window::SetControlBox(bool hasSystemMenu) {
  closable_ = hasSystemMenu;
  frameExtra_.reset();
  QWidget* w = widget();
  Qt::WindowFlags flags = w->windowFlags();
  if (!hasSystemMenu) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags &= ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
  }
  w->setWindowFlags(flags);
}

void Window::SetWindowState(WindowState state) { state_ = state; }

void Window::SetDefaultButton(CommandButton* button) {
  if (default_) default_->SetDefault(false);
  default_ = button;
  if (default_) default_->SetDefault(true);
}

void Window::SetScreenSurface() {
  QWidget* w = widget();
  w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                    Qt::X11BypassWindowManagerHint);
  if (!platform::InHostWindow()) w->setCursor(InvisibleCursor());  // a host shows its own
  state_ = WindowState::Maximized;
  screenSurface_ = true;
}

void Window::SetStaysOnTop() {
  QWidget* w = widget();
  w->setWindowFlags(w->windowFlags() | Qt::WindowStaysOnTopHint);
}

bool Window::GrabInput() {
  QWidget* w = widget();
  if (!w->isVisible()) return false;
  if (platform::UnderLockGuard()) {
    // The lock guard holds the grabs for the whole session and passes the
    // input on to the window shown last; a grab of ours would only fail.
    w->raise();
    w->activateWindow();
    return true;
  }
  QWindow* handle = w->windowHandle();
  if (!handle) return false;
  grabWanted_ = true;
  if (!keyboardGrabbed_) {
    // The picture put up before the toolkit holds the input until this
    // window is on the screen to take it from there, so that no key slips
    // past between the two (a window manager maps the window when it gets
    // round to it).
    if (platform::EarlyFrameShown() && !platform::OnScreen(Handle())) return false;
    w->raise();
    w->activateWindow();
    // Set with the server's present time: a window shown before this one
    // (the missing-image notice) that has just gone took the focus with it,
    // later than the toolkit's last timestamp, and a request with that
    // timestamp would be ignored: the first key would go to the window gone.
    platform::TakeFocusBack(Handle());
    const bool keyOnEarlyFrame = platform::ReleaseEarlyFrameInput();
    keyboardGrabbed_ = handle->setKeyboardGrabEnabled(true);
    if (!keyboardGrabbed_) platform::RetakeEarlyFrameInput();
    // The window never saw that key: it gets it once the caller is done.
    if (keyOnEarlyFrame)
      QTimer::singleShot(0, w, [this] {
        if (KeyDown && !unloaded_) KeyDown(0, 0);
      });
  }
  if (!pointerGrabbed_) pointerGrabbed_ = handle->setMouseGrabEnabled(true);
  return keyboardGrabbed_;
}

void Window::ReleaseInput() {
  QWidget* w = widget();
  if (QWindow* handle = w ? w->windowHandle() : nullptr) {
    if (keyboardGrabbed_) handle->setKeyboardGrabEnabled(false);
    if (pointerGrabbed_) handle->setMouseGrabEnabled(false);
  }
  keyboardGrabbed_ = pointerGrabbed_ = grabWanted_ = false;
}

void Window::SetTabOrder(const std::vector<Control*>& order) {
  tabOrder_ = order;
  for (size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(order[i - 1]->widget(), order[i]->widget());
  // A control left out (a picture box, say) is no stop: Tab goes round
  // these only. A click still gives it the focus.
  for (QWidget* child : widget()->findChildren<QWidget*>()) {
    const bool listed = std::any_of(order.begin(), order.end(), [child](Control* c) { return c->widget() == child; });
    const int policy = child->focusPolicy();
    if (!listed && (policy & Qt::TabFocus)) child->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy & ~Qt::TabFocus));
    if (listed && (policy & Qt::ClickFocus)) child->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy | Qt::TabFocus));
  }
}

Window* Window::Of(const Control& control) {
  QWidget* top = control.widget() ? control.widget()->window() : nullptr;
  if (!top) return nullptr;
  // The bridge has no meta-object of its own for findChild to tell it by.
  for (QObject* child : top->children())
    if (auto* bridge = dynamic_cast<WindowBridge*>(child)) return &bridge->window();
  return nullptr;
}

unsigned long Window::Handle() const { return static_cast<unsigned long>(widget()->winId()); }

}  // namespace forms
