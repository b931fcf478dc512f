/*
 * Filters a viewport's events so that mouse moves and presses call the control's handlers.
 * Positions are mapped to the control before scaling to twips. The events still go on to the
 * viewport, unless the handler destroyed it.
 */
#include "platform/forms/viewport_mouse.h"

#include "platform/forms/control.h"
#include "platform/screen.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPointer>

namespace forms {
namespace {

class ViewportMouse : public QObject {
 public:
  ViewportMouse(Control& control, QWidget* viewport) : QObject(viewport), control_(control) {
    // Without tracking, Qt sends moves only while a button is held.
    viewport->setMouseTracking(true);
    viewport->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool move = event->type() == QEvent::MouseMove;
    if (!move && event->type() != QEvent::MouseButtonPress) return false;
    const MouseHandler& handler = move ? control_.MouseMove : control_.MouseDown;
    if (!handler) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    auto* viewport = static_cast<QWidget*>(watched);
    const QPointF at = viewport->mapTo(control_.widget(), e->position());
    // A move reports the buttons held, a press just the one that went down: right pressed while
    // left is held gives kRightButton alone.
    const Qt::MouseButtons b = move ? e->buttons() : e->button();
    const int buttons = (b & Qt::LeftButton ? kLeftButton : 0) | (b & Qt::RightButton ? kRightButton : 0) |
                        (b & Qt::MiddleButton ? kMiddleButton : 0);
    const Qt::KeyboardModifiers m = e->modifiers();
    const int shift = (m & Qt::ShiftModifier ? kShift : 0) | (m & Qt::ControlModifier ? kCtrl : 0) |
                      (m & Qt::AltModifier ? kAlt : 0);
    const double tpp = platform::TwipsPerPixel();
    // The filter is the viewport's child and dies with it, so after the call only this local
    // pointer is read.
    QPointer<QWidget> alive(viewport);
    handler(buttons, shift, static_cast<float>(at.x() * tpp), static_cast<float>(at.y() * tpp));
    return !alive;  // the handler closed the window: nothing is left to handle it
  }

 private:
  Control& control_;
};

}  // namespace

void ReportViewportMouse(Control& control) {
  auto* area = qobject_cast<QAbstractScrollArea*>(control.widget());
  if (!area || !area->viewport()) return;
  // A second filter would report each event twice.
  if (area->viewport()->findChild<ViewportMouse*>(QString(), Qt::FindDirectChildrenOnly)) return;
  new ViewportMouse(control, area->viewport());  // goes with the viewport
}

}  // namespace forms
