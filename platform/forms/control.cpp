#include "platform/forms/control.h"

#include "platform/forms/fonts.h"
#include "platform/forms/qt_support.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace forms {

// Turns the widget's Qt events into the control's callbacks. Each control
// reports only its own events: mouse events never travel on to the parent,
// and a key event is reported by the control that has the focus.
class EventBridge : public QObject {
 public:
  EventBridge(Control& control, QWidget* widget) : QObject(widget), control_(control) {
    widget->installEventFilter(this);
    // Lists and other scrolled controls draw their contents on an inner
    // viewport, which takes the mouse: its events are the control's own.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget); area && area->viewport()) {
      area->viewport()->setMouseTracking(true);
      area->viewport()->installEventFilter(this);
    }
  }
  ~EventBridge() override { control_.widget_ = nullptr; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const bool move = event->type() == QEvent::MouseMove;
        const MouseHandler& handler = move ? control_.MouseMove : control_.MouseDown;
        if (handler) {
          QWidget* own = control_.widget_;
          const QPointF at = widget == own ? e->position() : widget->mapTo(own, e->position());
          const double tpp = platform::TwipsPerPixel();
          const int buttons = ButtonsOf(move ? e->buttons() : e->button());
          QPointer<QWidget> alive(widget);
          handler(buttons, ShiftOf(e->modifiers()), static_cast<float>(at.x() * tpp),
                  static_cast<float>(at.y() * tpp));
          if (!alive || !widget->isVisible()) return true;  // the handler closed the window
        }
        break;
      }
      case QEvent::KeyPress: {
        QWidget* focus = QApplication::focusWidget();
        const bool mine = focus == widget || (!focus && widget->isWindow());
        if (mine && control_.KeyDown) {
          auto* e = static_cast<QKeyEvent*>(event);
          control_.KeyDown(e->key(), ShiftOf(e->modifiers()));
        }
        break;
      }
      case QEvent::Show:
        if (widget == control_.widget_) control_.Settle();
        break;
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        ReportFocus(widget, static_cast<QFocusEvent*>(event));
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Focus events tell of moves between the controls of a window, not of
  // the window itself being switched away from or back to (a message box
  // opening over it, another program). They are reported once the event
  // that moved the focus has been handled, so that a mouse press on a button
  // reaches the button before the control that had the focus hears it lost it.
  void ReportFocus(QWidget* widget, QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    const bool in = event->type() == QEvent::FocusIn;
    if (!(in ? control_.GotFocus : control_.LostFocus)) return;
    Control& control = control_;
    QMetaObject::invokeMethod(
        widget,
        [&control, widget, in] {
          if (!widget->isVisible()) return;  // its window closed meanwhile
          const Handler& handler = in ? control.GotFocus : control.LostFocus;
          if (handler) handler();
        },
        Qt::QueuedConnection);
  }

  Control& control_;
};

Control::Control(QWidget* widget) : widget_(widget) {
  widget_->setAttribute(Qt::WA_NoMousePropagation);
  widget_->setMouseTracking(true);
  new EventBridge(*this, widget_);  // a child of the widget: it goes with it
}

Control::~Control() { delete widget_; }

QWidget* Control::ParentWidget(Control& parent) { return parent.widget_; }

int Control::Left() const { Settle(); return PixelsToTwips(widget_->x()); }
int Control::Top() const { Settle(); return PixelsToTwips(widget_->y()); }
int Control::Width() const { Settle(); return PixelsToTwips(widget_->width()); }
int Control::Height() const { Settle(); return PixelsToTwips(widget_->height()); }
void Control::SetLeft(int twips) { widget_->move(TwipsToPixels(twips), widget_->y()); }
void Control::SetTop(int twips) { widget_->move(widget_->x(), TwipsToPixels(twips)); }
void Control::SetWidth(int twips) { widget_->resize(std::max(0, TwipsToPixels(twips)), widget_->height()); }
void Control::SetHeight(int twips) { widget_->resize(widget_->width(), std::max(0, TwipsToPixels(twips))); }
void Control::Move(int left, int top, int width, int height) {
  widget_->setGeometry(TwipsToPixels(left), TwipsToPixels(top), std::max(0, TwipsToPixels(width)),
                       std::max(0, TwipsToPixels(height)));
}

bool Control::Visible() const { return !widget_->isHidden(); }
void Control::SetVisible(bool visible) {
  if (visible) Settle();
  widget_->setVisible(visible);
}
bool Control::Enabled() const { return widget_->isEnabled(); }
void Control::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
void Control::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }
bool Control::HasFocus() const { return widget_->hasFocus(); }

Color Control::BackColor() const { return FromQColor(widget_->palette().color(widget_->backgroundRole())); }
void Control::SetBackColor(Color color) {
  QPalette p = widget_->palette();
  p.setColor(QPalette::Window, ToQColor(color));
  // A window's colour is its own background: the text boxes and buttons on
  // it keep their white wells and grey faces.
  if (!widget_->isWindow()) {
    p.setColor(QPalette::Base, ToQColor(color));
    p.setColor(QPalette::Button, ToQColor(color));
  }
  widget_->setPalette(p);
  widget_->setAutoFillBackground(true);
}

Color Control::ForeColor() const { return FromQColor(widget_->palette().color(QPalette::WindowText)); }
void Control::SetForeColor(Color color) {
  if (color < 0 || color > 0xFFFFFF) throw Error("Invalid property value");
  QPalette p = widget_->palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(role, ToQColor(color));
  widget_->setPalette(p);
}

std::string Control::FontName() const { return FromQString(widget_->font().family()); }
void Control::SetFontName(const std::string& name) {
  const std::string family = FindFontFamily(name);
  if (family.empty()) throw Error("Font not found");
  QFont f = widget_->font();
  f.setFamily(ToQString(family));
  widget_->setFont(f);
  FontChanged();
}

double Control::FontSize() const { return widget_->font().pointSizeF(); }
void Control::SetFontSize(double points) {
  if (!(points > 0 && points <= 2048)) throw Error("Invalid property value");
  QFont f = widget_->font();
  f.setPointSizeF(points);
  widget_->setFont(f);
  FontChanged();
}

void Control::SetFontBold(bool bold) {
  QFont f = widget_->font();
  f.setBold(bold);
  widget_->setFont(f);
  FontChanged();
}

void Control::SetDesignFont(const std::string& name, double points, bool bold) {
  QFont f(ToQString(name));
  f.setPointSizeF(points);
  f.setBold(bold);
  widget_->setFont(f);
  FontChanged();
}

}  // namespace forms
