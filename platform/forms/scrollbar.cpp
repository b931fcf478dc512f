#include "platform/forms/scrollbar.h"

#include "platform/forms/classic_look.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace forms {
namespace {

// The keys of the old desktop's scroll bars: Left and Up step back, Right
// and Down forward; Page Up pages back, Page Down forward; Home and End go
// to the ends.
class ScrollBarWidget : public QScrollBar {
 public:
  explicit ScrollBarWidget(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    int target = value();
    switch (e->key()) {
      case Qt::Key_Left:
      case Qt::Key_Up: target -= singleStep(); break;
      case Qt::Key_Right:
      case Qt::Key_Down: target += singleStep(); break;
      case Qt::Key_PageUp: target -= pageStep(); break;
      case Qt::Key_PageDown: target += pageStep(); break;
      case Qt::Key_Home: target = minimum(); break;
      case Qt::Key_End: target = maximum(); break;
      default: QScrollBar::keyPressEvent(e); return;
    }
    setValue(std::clamp(target, minimum(), maximum()));
    e->accept();
  }
};

QScrollBar* Bar(const Control& c) { return static_cast<QScrollBar*>(c.widget()); }

}  // namespace

HScrollBar::HScrollBar(Control& parent) : Control(new ScrollBarWidget(ParentWidget(parent))) {
  QScrollBar* bar = Bar(*this);
  UseClassicStyle(bar);
  bar->setRange(0, 32767);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  bar->setValue(0);
  // Reachable with Tab, so the arrow and page keys can move it.
  bar->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int) {
    if (Change) Change();
  });
}

int HScrollBar::Min() const { return Bar(*this)->minimum(); }
int HScrollBar::Max() const { return Bar(*this)->maximum(); }
void HScrollBar::SetMin(int value) { Bar(*this)->setMinimum(value); }
void HScrollBar::SetMax(int value) { Bar(*this)->setMaximum(value); }
int HScrollBar::SmallChange() const { return Bar(*this)->singleStep(); }
int HScrollBar::LargeChange() const { return Bar(*this)->pageStep(); }
void HScrollBar::SetSmallChange(int step) { Bar(*this)->setSingleStep(step); }
void HScrollBar::SetLargeChange(int step) { Bar(*this)->setPageStep(step); }

int HScrollBar::Value() const { return Bar(*this)->value(); }
void HScrollBar::SetValue(int value) {
  if (value < Min() || value > Max()) throw Error("Invalid property value");
  Bar(*this)->setValue(value);
}

}  // namespace forms
