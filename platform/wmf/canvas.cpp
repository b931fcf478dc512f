#include "platform/wmf/canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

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
  painter_->drawImage(target, image);
}

QPainter* Canvas::begin(const QRectF& area, const Blend& blend) {
  mayDraw(area, 2);
  charge(area);
  if (measuring() || blend.skip || !area.intersects(QRectF(band_))) return nullptr;
  prepare(blend, area);
  return painter_.get();
}

}  // namespace platform::wmf
