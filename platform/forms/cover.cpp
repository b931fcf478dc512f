/*
 * Covers screens with black, frameless windows and hands their input on to the code that asked for
 * the cover. The ScreenCover constructor shows one CoverWidget for each chosen screen. A widget
 * keeps a reference to its ScreenCover and looks up the handlers as events arrive, so they can be
 * set after construction.
 */
#include "platform/forms/cover.h"

#include "platform/display/screen.h"
#include "platform/forms/qt_support.h"
#include "platform/lock/guard_child.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <vector>

namespace forms {
namespace {

class CoverWidget : public QWidget {
 public:
  CoverWidget(ScreenCover& owner, QScreen* screen)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint),
        owner_(owner) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setCursor(InvisibleCursor());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setScreen(screen);
    setGeometry(screen->geometry());
  }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override { Report(owner_.MouseMove, e); }
  void mousePressEvent(QMouseEvent* e) override { Report(owner_.MouseDown, e); }
  void keyPressEvent(QKeyEvent* e) override {
    if (owner_.KeyDown) owner_.KeyDown(e->key(), ShiftOf(e->modifiers()));
  }
  // Refusing to close keeps the screen covered until the ScreenCover is destroyed.
  void closeEvent(QCloseEvent* e) override { e->ignore(); }

 private:
  // Turns global pixels into twips from the primary screen's corner: with that corner at x = 1920
  // and 15 twips to the pixel, a pointer at 1930 reports 150. Left of the primary screen x is
  // negative.
  void Report(const MouseHandler& handler, QMouseEvent* e) {
    if (!handler) return;
    QScreen* primary = QGuiApplication::primaryScreen();
    const QPointF p = e->globalPosition() - (primary ? primary->geometry().topLeft() : QPoint());
    const double tpp = platform::TwipsPerPixel();
    handler(0, ShiftOf(e->modifiers()), static_cast<float>(p.x() * tpp), static_cast<float>(p.y() * tpp));
  }
  ScreenCover& owner_;
};

}  // namespace

struct ScreenCover::Impl {
  std::vector<std::unique_ptr<CoverWidget>> widgets;
};

ScreenCover::ScreenCover(Screens which) : impl_(std::make_unique<Impl>()) {
  if (platform::UnderLockGuard()) return;  // the guard's own cover is over every screen
  QScreen* primary = QGuiApplication::primaryScreen();
  for (QScreen* screen : QGuiApplication::screens()) {
    if (which == Screens::AllButPrimary && screen == primary) continue;
    auto widget = std::make_unique<CoverWidget>(*this, screen);
    widget->show();
    widget->raise();
    impl_->widgets.push_back(std::move(widget));
  }
}

// Defined here because deleting impl_ needs the complete Impl. As the last member, impl_ goes
// first, so the widgets are gone before the handlers.
ScreenCover::~ScreenCover() = default;

}  // namespace forms
