#include "platform/display/screen.h"

#include "platform/display/host_window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

QScreen* Primary() { return QGuiApplication::primaryScreen(); }

// Inside a host saver's window, that window is the screen.
QSize ScreenPixels() {
  if (InHostWindow()) return {HostWidthPixels(), HostHeightPixels()};
  QScreen* screen = Primary();
  return screen ? screen->geometry().size() : QSize();
}

}  // namespace

double ScreenDpi() {
  QScreen* screen = Primary();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return dpi > 0 ? dpi : 96.0;
}

double TwipsPerPixel() { return 1440.0 / ScreenDpi(); }

int ScreenWidthTwips() { return static_cast<int>(std::lround(ScreenPixels().width() * TwipsPerPixel())); }

int ScreenHeightTwips() { return static_cast<int>(std::lround(ScreenPixels().height() * TwipsPerPixel())); }

void SetCursorPos(int x, int y) {
  QScreen* screen = Primary();
  if (!screen) return;
  const QRect g = screen->geometry();
  const QPoint target(g.left() + std::clamp(x, 0, g.width() - 1),
                      g.top() + std::clamp(y, 0, g.height() - 1));
  // Qt itself skips a warp to the pointer's current position; the X server
  // would otherwise report a motion event even for that.
  if (QCursor::pos(screen) == target) return;
  QCursor::setPos(screen, target);
}

}  // namespace platform
