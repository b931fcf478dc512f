#include "platform/forms/button3d.h"

#include "platform/forms/classic_look.h"
#include "platform/forms/qt_support.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionFocusRect>

namespace forms {
namespace {

// Paints the kit's button: a black outline, two pixels of white light on the
// top and left and of grey shadow on the bottom and right; pressed, a flat
// grey edge with the caption moved down and right by a pixel. The focused
// button gets a heavier outline and a dotted rectangle around its caption.
class Button3DWidget : public QPushButton {
 public:
  explicit Button3DWidget(QWidget* parent) : QPushButton(parent) {}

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
    if (hasFocus()) {
      p.drawRect(r.adjusted(0, 0, -1, -1));
      r.adjust(1, 1, -1, -1);
    }

    const bool down = isDown();
    if (down) {
      p.setPen(shadow);
      p.drawRect(r.adjusted(0, 0, -1, -1));
    } else {
      for (int i = 0; i < 2; ++i) {
        const QRect b = r.adjusted(i, i, -i - 1, -i - 1);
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

QCheckBox* Box(const Control& c) { return static_cast<QCheckBox*>(c.widget()); }

}  // namespace

SSCommand::SSCommand(Control& parent, const std::string& caption)
    : CommandButton(new Button3DWidget(ParentWidget(parent)), caption) {
  UseClassicStyle(widget());
  widget()->setFocusPolicy(Qt::StrongFocus);
}

SSCheck::SSCheck(Control& parent, const std::string& caption)
    : Control(new QCheckBox(ParentWidget(parent))) {
  QCheckBox* box = Box(*this);
  UseClassicStyle(box);
  box->setText(ToQString(caption));
  box->setFocusPolicy(Qt::StrongFocus);
  // `clicked` comes from the user only (mouse or Space), never from setChecked.
  QObject::connect(box, &QCheckBox::clicked, box, [this](bool checked) {
    if (Click) Click(checked);
  });
}

std::string SSCheck::Caption() const { return FromQString(Box(*this)->text()); }
void SSCheck::SetCaption(const std::string& caption) { Box(*this)->setText(ToQString(caption)); }

bool SSCheck::Value() const { return Box(*this)->isChecked(); }
void SSCheck::SetValue(bool ticked) { Box(*this)->setChecked(ticked); }

void SSCheck::Press() {
  QCheckBox* box = Box(*this);
  box->setChecked(!box->isChecked());
  if (Click) Click(box->isChecked());
}

}  // namespace forms
