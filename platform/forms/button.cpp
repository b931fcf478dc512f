#include "platform/forms/button.h"

#include "platform/forms/classic_look.h"
#include "platform/forms/qt_support.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFocusRect>

namespace forms {
namespace {

// Whether Enter presses this button now: it has the focus, or it is its
// window's default button and no other button has the focus (Enter on a
// focused button presses that one).
bool PressedByEnter(const QPushButton& button) {
  if (button.hasFocus()) return true;
  if (!button.isDefault()) return false;
  const QWidget* focus = QApplication::focusWidget();
  return !(focus && focus->window() == button.window() && qobject_cast<const QPushButton*>(focus));
}

// Paints the classic button: a black outline, two pixels of white light on
// the top and left and of grey shadow on the bottom and right; pressed, a
// flat grey edge with the caption moved down and right by a pixel. The
// button Enter presses gets a second, inner black line (the default
// button's dark outline), the focused one also a dotted rectangle around its
// caption.
class ClassicButtonWidget : public QPushButton {
 public:
  explicit ClassicButtonWidget(QWidget* parent) : QPushButton(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    const QColor light(255, 255, 255), shadow(128, 128, 128), black(0, 0, 0);
    QRect r = rect();
    p.fillRect(r, face);

    p.setPen(black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
    if (PressedByEnter(*this)) {
      p.drawRect(r.adjusted(0, 0, -1, -1));
      r.adjust(1, 1, -1, -1);
    }

    const bool down = isDown();
    if (down) {
      p.setPen(shadow);
      p.drawRect(r.adjusted(0, 0, -1, -1));
    } else {
      for (int i = 0; i < 2; ++i) {
        const QRect b = r.adjusted(i, i, -i, -i);
        p.setPen(light);
        p.drawLine(b.topLeft(), b.topRight() - QPoint(1, 0));
        p.drawLine(b.topLeft(), b.bottomLeft() - QPoint(0, 1));
        p.setPen(shadow);
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
      }
    }

    QRect textArea = r.adjusted(3, 2, -3, -2);
    if (down) textArea.translate(1, 1);
    p.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (isEnabled()) {
      p.setPen(pal.color(QPalette::Active, QPalette::ButtonText));
      p.drawText(textArea, flags, text());
    } else {
      // Engraved, as the old desktop drew an unavailable caption.
      p.setPen(light);
      p.drawText(textArea.translated(1, 1), flags, text());
      p.setPen(shadow);
      p.drawText(textArea, flags, text());
    }

    if (hasFocus()) {
      QRect focus = p.boundingRect(textArea, flags, text()).adjusted(-2, -1, 2, 1);
      focus = focus.intersected(r.adjusted(2, 2, -2, -2));
      QStyleOptionFocusRect opt;
      opt.initFrom(this);
      opt.rect = focus;
      opt.backgroundColor = face;
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
  }
};

QPushButton* Button(const Control& c) { return static_cast<QPushButton*>(c.widget()); }

}  // namespace

CommandButton::CommandButton(Control& parent, const std::string& caption) : Control(new ClassicButtonWidget(ParentWidget(parent))) {
  QPushButton* button = Button(*this);
  UseClassicStyle(button);
  button->setText(ToQString(caption));
  button->setAutoDefault(false);
  button->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(button, &QPushButton::clicked, button, [this] {
    if (Clicked) Clicked();
  });
}

std::string CommandButton::Caption() const { return FromQString(Button(*this)->text()); }

void CommandButton::SetCaption(const std::string& caption) { Button(*this)->setText(ToQString(caption)); }

void CommandButton::SetDefault(bool isDefault) {
  Button(*this)->setDefault(isDefault);
  Button(*this)->update();
}

void CommandButton::Press() {
  if (Clicked) Clicked();
}

}  // namespace forms
