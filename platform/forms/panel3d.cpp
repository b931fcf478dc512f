#include "platform/forms/panel3d.h"

#include "platform/forms/qt_support.h"

#include <QPainter>
#include <QWidget>

namespace forms {
namespace {

void DrawBevel(QPainter& p, QRect r, Bevel bevel, int width) {
  if (bevel == Bevel::None) return;
  const QColor light(255, 255, 255), dark(128, 128, 128);
  const QColor& topLeft = bevel == Bevel::Raised ? light : dark;
  const QColor& bottomRight = bevel == Bevel::Raised ? dark : light;
  for (int i = 0; i < width; ++i) {
    const QRect b = r.adjusted(i, i, -i, -i);  // the outermost line on the edge pixels
    p.setPen(topLeft);
    p.drawLine(b.topLeft(), b.topRight());
    p.drawLine(b.topLeft(), b.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(b.bottomLeft(), b.bottomRight());
    p.drawLine(b.topRight(), b.bottomRight());
  }
}

class PanelWidget : public QWidget {
 public:
  explicit PanelWidget(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(pal);
  }
  QString caption;
  CaptionAlign align = CaptionAlign::MiddleCenter;
  Bevel outer = Bevel::Raised, inner = Bevel::None;
  int bevelWidth = 1;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QRect r = rect();
    DrawBevel(p, r, outer, bevelWidth);
    if (inner != Bevel::None) {
      const int gap = bevelWidth + 1;
      DrawBevel(p, r.adjusted(gap, gap, -gap, -gap), inner, bevelWidth);
    }
    if (caption.isEmpty()) return;
    const int margin = 2 * bevelWidth + 2;
    QRect text = r.adjusted(margin, margin, -margin, -margin);
    Qt::Alignment a;
    switch (align) {
      case CaptionAlign::TopCenter: a = Qt::AlignHCenter | Qt::AlignTop; break;
      case CaptionAlign::TopLeft: a = Qt::AlignLeft | Qt::AlignTop; break;
      case CaptionAlign::MiddleLeft: a = Qt::AlignLeft | Qt::AlignVCenter; break;
      default: a = Qt::AlignHCenter | Qt::AlignVCenter; break;
    }
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.setFont(font());
    p.drawText(text, static_cast<int>(a) | Qt::TextWordWrap, caption);
  }
};

class FrameWidget : public QWidget {
 public:
  explicit FrameWidget(QWidget* parent) : QWidget(parent) {}
  QString caption;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int top = caption.isEmpty() ? 0 : fontMetrics().height() / 2;
    QRect r = rect().adjusted(0, top, -1, -1);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QColor(255, 255, 255));
    p.drawRect(r.adjusted(1, 1, 0, 0));
    if (caption.isEmpty()) return;
    const QRect label(8, 0, fontMetrics().horizontalAdvance(caption) + 6, fontMetrics().height());
    p.fillRect(label, palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(label, Qt::AlignCenter, caption);
  }
};

}  // namespace

SSPanel::SSPanel(Control& parent, const std::string& caption)
    : Control(new PanelWidget(ParentWidget(parent))) {
  SetCaption(caption);
}

std::string SSPanel::Caption() const { return FromQString(static_cast<PanelWidget*>(widget())->caption); }
void SSPanel::SetCaption(const std::string& caption) {
  static_cast<PanelWidget*>(widget())->caption = ToQString(caption);
  widget()->update();
}
void SSPanel::SetAlignment(CaptionAlign align) {
  static_cast<PanelWidget*>(widget())->align = align;
  widget()->update();
}
void SSPanel::SetBevelOuter(Bevel bevel) {
  static_cast<PanelWidget*>(widget())->outer = bevel;
  widget()->update();
}
void SSPanel::SetBevelInner(Bevel bevel) {
  static_cast<PanelWidget*>(widget())->inner = bevel;
  widget()->update();
}
void SSPanel::SetBevelWidth(int pixels) {
  static_cast<PanelWidget*>(widget())->bevelWidth = std::max(0, pixels);
  widget()->update();
}

void SSPanel::SetGroupStyle(CaptionAlign align) {
  SetBevelOuter(Bevel::Raised);
  SetBevelInner(Bevel::Inset);
  SetBevelWidth(1);
  SetAlignment(align);
}

SSFrame::SSFrame(Control& parent, const std::string& caption)
    : Control(new FrameWidget(ParentWidget(parent))) {
  SetCaption(caption);
}
void SSFrame::SetCaption(const std::string& caption) {
  static_cast<FrameWidget*>(widget())->caption = ToQString(caption);
  widget()->update();
}

}  // namespace forms
