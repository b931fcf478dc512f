#include "platform/wmf/sizing.h"

#include <cmath>

#include "platform/wmf/player.h"

namespace platform::wmf {
namespace {

QRectF Span(QPointF origin, QPointF extent) { return QRectF(origin, QSizeF(extent.x(), extent.y())); }

std::optional<QSize> Fit(QSizeF size) {
  if (!std::isfinite(size.width()) || !std::isfinite(size.height())) return std::nullopt;
  if (size.width() < 0.5 || size.height() < 0.5) return std::nullopt;
  double scale = std::min({1.0, kMaxPlayedSide / size.width(), kMaxPlayedSide / size.height()});
  scale = std::min(scale, std::sqrt(double(kMaxPlayedPixels) / (size.width() * size.height())));
  const int w = std::max(1, int(std::lround(size.width() * scale)));
  const int h = std::max(1, int(std::lround(size.height() * scale)));
  return QSize(w, h);
}

}  // namespace

std::optional<Frame> FindFrame(ByteView data, const MetafileHeader& header, double dpi, WorkBudget& budget) {
  Canvas nowhere(budget);
  const Player::SetUp setUp = Player(data, header, dpi, QTransform(), nowhere).setUp();
  const Mapping& m = setUp.mapping;
  const QTransform toDevice = LogicalToDevice(m, dpi);
  const double fixed = FixedModeScale(m.mode, dpi);
  const double unit = fixed > 0 ? fixed : 1;

  std::optional<QRectF> logical;
  QSizeF size;
  if (header.placeable) {
    const PlaceableHeader& ph = *header.placeable;
    const QRectF bounds = QRectF(ph.bounds.topLeft(), QSizeF(ph.bounds.right() - ph.bounds.left(),
                                                             ph.bounds.bottom() - ph.bounds.top()));
    size = QSizeF(std::abs(bounds.width()), std::abs(bounds.height())) * (dpi / ph.unitsPerInch);
    // The metafile's own window, when it sets one, fills the box; else the
    // box is the window, as a program playing the file would set it up.
    logical = setUp.windowExtSet ? Span(m.windowOrg, m.windowExt) : bounds;
  } else if (setUp.windowExtSet) {
    logical = Span(m.windowOrg, m.windowExt);
    size = QSizeF(std::abs(m.windowExt.x()), std::abs(m.windowExt.y())) * unit;
  }

  QRectF device;
  if (logical) {
    device = toDevice.mapRect(logical->normalized());
  } else if (setUp.viewportExtSet) {
    // Logical units are pixels here: the window is as large as the viewport.
    device = toDevice.mapRect(Span(m.windowOrg, m.viewportExt).normalized());
    size = QSizeF(std::abs(m.viewportExt.x()), std::abs(m.viewportExt.y()));
  } else {
    // Nothing says how large it is: play it once to see what it covers.
    Canvas measure(budget);
    if (!Player(data, header, dpi, QTransform(), measure).play()) return std::nullopt;
    device = measure.bounds();
    size = device.size() * 1.0;
  }
  if (!(device.width() > 0) || !(device.height() > 0)) return std::nullopt;
  const std::optional<QSize> fitted = Fit(size);
  if (!fitted) return std::nullopt;
  return Frame{device, *fitted};
}

}  // namespace platform::wmf
