#include "platform/wmf/canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include <QPainterPathStroker>

#include "platform/wmf/coverage_fill.h"

namespace platform::wmf {
namespace {

bool IsRectangle(const QPainterPath& path) {
  if (path.elementCount() != 5) return false;
  const QRectF box = path.controlPointRect();
  for (int i = 0; i < 5; ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (i > 0 && !e.isLineTo()) return false;
    if ((e.x != box.left() && e.x != box.right()) || (e.y != box.top() && e.y != box.bottom())) return false;
  }
  return true;
}

}  // namespace

Canvas::Canvas(QImage* image, WorkBudget& budget, Rows rows)
    : image_(image), budget_(budget),
      band_(rows.empty() ? image->rect() : QRect(0, rows.top, image->width(), rows.bottom - rows.top) & image->rect()) {
  painter_ = std::make_unique<QPainter>();
  restartPainter();
}

Canvas::~Canvas() {
  if (painter_ && painter_->isActive()) painter_->end();
}

void Canvas::restartPainter() {
  painter_->begin(image_);
  painter_->setRenderHint(QPainter::Antialiasing, true);
  // GDI stretches bitmaps by dropping and repeating pixels, not smoothing.
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  applyClip();
}

void Canvas::applyClip() {
  if (clip_) {
    painter_->setClipRegion(band_ == image_->rect() ? *clip_ : clip_->intersected(band_));
  } else if (band_ != image_->rect()) {
    painter_->setClipRect(band_);
  } else {
    painter_->setClipping(false);
  }
}

void Canvas::setClip(const std::optional<QRegion>& clip) {
  clip_ = clip;
  clipRectsPerRow_ = 0;
  if (!painter_) return;
  applyClip();
  if (!clip_) return;
  // A region's rectangles come in bands of equal top and bottom.
  uint64_t inBand = 0;
  int bandTop = INT_MIN;
  for (const QRect& r : *clip_) {
    inBand = r.top() == bandTop ? inBand + 1 : 1;
    bandTop = r.top();
    clipRectsPerRow_ = std::max(clipRectsPerRow_, inBand);
  }
  budget_.charge(uint64_t(clip_->rectCount()) * cost::kClipRect);
}

void Canvas::mayDraw(const QRectF& area, double margin) {
  if (!measuring()) return;
  const auto row = [](double y) { return int(std::clamp(y, double(INT_MIN), double(INT_MAX))); };
  const Rows rows{row(std::floor(area.top() - margin)), row(std::ceil(area.bottom() + margin))};
  if (reach_.empty()) {
    reach_ = rows;
  } else {
    reach_ = {std::min(reach_.top, rows.top), std::max(reach_.bottom, rows.bottom)};
  }
}

Rows Canvas::takeReach() { return std::exchange(reach_, Rows{}); }

void Canvas::charge(const QRectF& area) {
  if (measuring()) {
    // An empty but placed shape (a horizontal line) still counts.
    bounds_ = bounds_.isNull() ? area : bounds_.united(area);
    return;
  }
  const QRectF visible = area.intersected(QRectF(band_));
  const double pixels = visible.width() * visible.height();
  budget_.charge(1 + (std::isfinite(pixels) && pixels > 0 ? uint64_t(pixels) : 0));
}

// The outline's edges are visited once for each strip of rows the filler
// takes at a time.
void Canvas::chargeEdges(const QPainterPath& path) {
  if (measuring()) return;
  const QRectF rows = path.controlPointRect().intersected(QRectF(band_));
  if (rows.isEmpty()) return;
  budget_.charge(uint64_t(path.elementCount()) * (uint64_t(rows.height()) / 64 + 1));
}

void Canvas::prepare(const Blend& blend, const QRectF& area) {
  // The painter walks the clip's spans on every row it draws.
  if (clip_) {
    const QRectF rows = area.intersected(QRectF(band_));
    if (!rows.isEmpty()) budget_.charge(uint64_t(std::ceil(rows.height()) + 1) * clipRectsPerRow_ * cost::kClipRectVisit);
  }
  painter_->setCompositionMode(blend.mode);
  // Qt's raster operations blend coverage badly: draw them with hard edges.
  painter_->setRenderHint(QPainter::Antialiasing, !blend.isRasterOp());
}

void Canvas::fillPath(const QPainterPath& path, const QBrush& brush, const Blend& blend) {
  if (blend.skip || brush.style() == Qt::NoBrush) return;
  mayDraw(path.controlPointRect(), 2);
  charge(path.boundingRect());
  chargeEdges(path);
  if (measuring()) return;
  QBrush b = brush;
  if (blend.color) b.setColor(*blend.color);
  // Solid shapes other than plain rectangles (which QPainter fills fastest)
  // are filled here.
  if (b.style() == Qt::SolidPattern && blend.mode == QPainter::CompositionMode_SourceOver &&
      b.color().alpha() == 255 && !IsRectangle(path)) {
    budget_.charge(FillCoverage(*image_, path, b.color().rgb(), clip_ ? &*clip_ : nullptr, nullptr, band_) *
                   cost::kOutlineStep);
    return;
  }
  if (const Hatch* hatch = HatchFor(b.style());
      hatch && blend.mode == QPainter::CompositionMode_SourceOver && b.color().alpha() == 255) {
    budget_.charge(FillCoverage(*image_, path, b.color().rgb(), clip_ ? &*clip_ : nullptr, hatch, band_) *
                   cost::kOutlineStep);
    return;
  }
  prepare(blend, path.boundingRect());
  painter_->fillPath(path, b);
}

void Canvas::strokePath(const QPainterPath& path, const QPen& pen, const Blend& blend) {
  if (blend.skip || pen.style() == Qt::NoPen) return;
  const double half = pen.widthF() / 2 + 1;
  // Square caps reach past the ends and miter joins past the corners.
  mayDraw(path.controlPointRect(), pen.widthF() * std::max(1.0, pen.miterLimit()) + 2);
  charge(path.boundingRect().adjusted(-half, -half, half, half));
  chargeEdges(path);
  if (measuring()) return;
  QPen p = pen;
  if (blend.color) p.setColor(*blend.color);
  // Qt's own one-pixel lines are fast; wider solid ones are filled here.
  if (p.widthF() > 1 && p.style() == Qt::SolidLine && blend.mode == QPainter::CompositionMode_SourceOver &&
      p.color().alpha() == 255) {
    QPainterPathStroker stroker(p);
    budget_.charge(FillCoverage(*image_, stroker.createStroke(path), p.color().rgb(), clip_ ? &*clip_ : nullptr,
                                nullptr, band_) *
                   cost::kOutlineStep);
    return;
  }
  prepare(blend, path.boundingRect());
  painter_->strokePath(path, p);
}

void Canvas::drawImage(const QRectF& target, const QImage& image, const Blend& blend) {
  if (blend.skip) return;
  mayDraw(target.normalized(), 2);
  charge(target.normalized());
  if (measuring()) return;
  prepare(blend, target.normalized());
  const QRectF t = target.normalized();
  if (t.size() == QSizeF(image.size()) && t.left() == std::floor(t.left()) && t.top() == std::floor(t.top())) {
    painter_->drawImage(t.topLeft().toPoint(), image);
    return;
  }
  // Stretched here, not by QPainter: its stretching steps from the first
  // row it draws, so a band that starts inside the bitmap would pick other
  // source rows from there on than the picture drawn whole does. Each
  // pixel whose centre lies in the target takes the bitmap's pixel under
  // that centre, dropping and repeating pixels as GDI does; the stretched
  // rows go to the painter a strip at a time, unscaled.
  const auto span = [](double from, double to, int limit0, int limit1) {
    return std::pair(std::max(limit0, int(std::ceil(std::max(from - 0.5, -1.0e7)))),
                     std::min(limit1, int(std::ceil(std::min(to - 0.5, 1.0e7)))));
  };
  const auto [x0, x1] = span(t.left(), t.right(), band_.left(), band_.right() + 1);
  const auto [y0, y1] = span(t.top(), t.bottom(), band_.top(), band_.bottom() + 1);
  if (x0 >= x1 || y0 >= y1) return;
  // Opaque pixels read the same in either format.
  const QImage source = image.format() == QImage::Format_RGB32 ? image
                                                               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const double sx = source.width() / t.width(), sy = source.height() / t.height();
  std::vector<int> columns(size_t(x1 - x0));
  for (int x = x0; x < x1; ++x) {
    columns[size_t(x - x0)] = std::clamp(int(std::floor((x + 0.5 - t.left()) * sx)), 0, source.width() - 1);
  }
  constexpr int kStripPixels = 256 * 1024;
  const int stripRows = std::max(1, kStripPixels / (x1 - x0));
  for (int top = y0; top < y1; top += stripRows) {
    QImage strip(x1 - x0, std::min(stripRows, y1 - top), QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < strip.height(); ++r) {
      const int sourceRow = std::clamp(int(std::floor((top + r + 0.5 - t.top()) * sy)), 0, source.height() - 1);
      const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(sourceRow));
      auto* to = reinterpret_cast<QRgb*>(strip.scanLine(r));
      for (size_t i = 0; i < columns.size(); ++i) to[i] = from[columns[i]];
    }
    painter_->drawImage(QPoint(x0, top), strip);
  }
}

QPainter* Canvas::begin(const QRectF& area, const Blend& blend) {
  mayDraw(area, 2);
  charge(area);
  if (measuring() || blend.skip || !area.intersects(QRectF(band_))) return nullptr;
  prepare(blend, area);
  return painter_.get();
}

}  // namespace platform::wmf
