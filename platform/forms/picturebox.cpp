#include "platform/forms/picturebox.h"

#include "platform/display/screen.h"
#include "platform/forms/qt_support.h"
#include "platform/forms/window.h"
#include "platform/picture/worker.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace forms {
namespace {

class PictureWidget : public QWidget {
 public:
  explicit PictureWidget(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
  }
  QImage image;
  QImage scaled;  // the picture scaled down to the box, when it is

 protected:
  // The picture shows no focus, so taking or losing it repaints nothing
  // (a full-screen picture would be drawn and sent to the screen again).
  void focusInEvent(QFocusEvent*) override {}
  void focusOutEvent(QFocusEvent*) override {}
  void paintEvent(QPaintEvent*) override {
    if (image.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, scaled.isNull() ? image : scaled);
  }
};

}  // namespace

PictureBox::PictureBox(Control& parent) : Control(new PictureWidget(ParentWidget(parent))) {
  widget()->setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::LoadPicture(const std::string& winPath, const std::function<bool()>& whileLoading) {
  auto* w = static_cast<PictureWidget*>(widget());
  // One decoded picture at a time: the old one goes before the new one is
  // made. Nothing asks for a repaint, so the screen keeps showing it.
  w->image = QImage();
  w->scaled = QImage();

  // The picture is decoded on a worker while this window's events go on; a
  // window closed meanwhile gives the load up. A window not on screen yet
  // takes no key or mouse events meanwhile: they wait, as they would for a
  // load on this thread.
  Window* window = Window::Of(*this);
  const bool loaded = window && window->IsLoaded();
  const bool shown = window && window->Visible();
  const auto abandon = [&] {
    if (!loaded) return false;
    if (whileLoading && whileLoading()) return true;
    return !window->IsLoaded();
  };
  // A metafile draws onto the box's own background, as onto a window.
  const std::optional<QImage> image = platform::LoadPictureFileWhileWaiting(
      winPath, platform::ScreenDpi(), w->palette().color(w->backgroundRole()), shown, abandon);
  if (!image || image->isNull()) {
    w->update();
    throw Error(image ? "Invalid picture" : "Picture load given up");
  }
  w->image = *image;
  if (autoSize_) w->resize(w->image.size());
  w->update();
}

void PictureBox::ClearPicture() {
  auto* w = static_cast<PictureWidget*>(widget());
  w->image = QImage();
  w->scaled = QImage();
  w->update();
}

void PictureBox::ScaleDownToFit(int widthTwips, int heightTwips) {
  auto* w = static_cast<PictureWidget*>(widget());
  if (!autoSize_ || w->image.isNull()) return;
  const QSize bounds(std::max(1, TwipsToPixels(widthTwips)), std::max(1, TwipsToPixels(heightTwips)));
  const QSize own = w->image.size();
  const QSize size = own.width() <= bounds.width() && own.height() <= bounds.height()
                         ? own
                         : own.scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  if (size == own) {
    w->scaled = QImage();
  } else if (w->scaled.size() != size) {
    w->scaled = w->image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  w->resize(size);
  w->update();
}

bool PictureBox::HasPicture() const { return !static_cast<PictureWidget*>(widget())->image.isNull(); }

}  // namespace forms
