// Lines, polygons, rectangles, ellipses and arcs, pixels, flood fills and
// the region records.
#include "platform/wmf/player.h"

#include <cmath>

namespace platform::wmf {
namespace {

constexpr double kPi = 3.14159265358979323846;

enum ArcKind { kArcOnly, kChordKind, kPieKind };

// Parametric angle (degrees, counter-clockwise on screen) of the point where
// the radial through `p` meets the ellipse in `rect`.
double RadialAngle(const QRectF& rect, const QPointF& p) {
  const double rx = std::max(rect.width() / 2, 1e-9), ry = std::max(rect.height() / 2, 1e-9);
  const QPointF c = rect.center();
  return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / kPi;
}

// A pen drawn inside the frame keeps the outline within the shape's box.
QRectF InsideFrame(const QRectF& rect, const Pen& pen, const QPen& qpen) {
  if ((pen.style & kPsKindMask) != kPsInsideFrame || qpen.widthF() <= 1) return rect;
  const double half = std::min({qpen.widthF() / 2, rect.width() / 2, rect.height() / 2});
  return rect.adjusted(half, half, -half, -half);
}

}  // namespace

QRectF Player::rectFromParams(const Params& p, size_t first) const {
  // bottom, right, top, left
  auto* self = const_cast<Player*>(this);
  return QRectF(self->map(p.s16(first + 3), p.s16(first + 2)),
                self->map(p.s16(first + 1), p.s16(first))).normalized();
}

void Player::drawShape(const QPainterPath& path, bool fill) {
  const Blend blend = penBlend();
  if (fill) {
    bool opaqueHatch = false;
    const QBrush brush = currentBrush(opaqueHatch);
    if (opaqueHatch) canvas_.fillPath(path, QBrush(color(dc_.bkColor)), blend);
    canvas_.fillPath(path, brush, blend);
  }
  const QPen pen = currentPen();
  if (pen.style() != Qt::SolidLine && pen.style() != Qt::NoPen && dc_.bkMode == kOpaque) {
    // An opaque background fills the gaps of a dashed line.
    QPen gaps = pen;
    gaps.setStyle(Qt::SolidLine);
    gaps.setColor(color(dc_.bkColor));
    canvas_.strokePath(path, gaps, blend);
  }
  canvas_.strokePath(path, pen, blend);
}

void Player::drawPolyline(const std::vector<QPointF>& points) {
  if (points.size() < 2) return;
  QPainterPath path(points[0]);
  for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  drawShape(path, false);
}

QPainterPath Player::arcPath(const Params& p, int kind) const {
  const QRectF box = rectFromParams(p, 4);
  auto* self = const_cast<Player*>(this);
  const QPointF end = self->map(p.s16(1), p.s16(0));
  const QPointF start = self->map(p.s16(3), p.s16(2));
  const double from = RadialAngle(box, start);
  double sweep = RadialAngle(box, end) - from;
  // Always counter-clockwise; the same radial twice is the whole ellipse.
  while (sweep <= 0) sweep += 360;
  QPainterPath path;
  if (kind == kPieKind) {
    path.moveTo(box.center());
    path.arcTo(box, from, sweep);
    path.closeSubpath();
  } else {
    path.arcMoveTo(box, from);
    path.arcTo(box, from, sweep);
    if (kind == kChordKind) path.closeSubpath();
  }
  return path;
}

bool Player::playShapeRecord(const Record& r) {
  const Params& p = r.params;
  std::vector<QPointF> points;
  switch (r.function) {
    case kMoveTo:
      dc_.currentPosition = QPointF(p.s16(1), p.s16(0));
      return true;
    case kLineTo: {
      const QPointF to(p.s16(1), p.s16(0));
      drawPolyline({map(dc_.currentPosition.x(), dc_.currentPosition.y()), map(to.x(), to.y())});
      dc_.currentPosition = to;
      return true;
    }
    case kPolyline:
      if (readPoints(p, 1, p.u16(0), points)) drawPolyline(points);
      return true;
    case kPolygon:
      if (readPoints(p, 1, p.u16(0), points) && !points.empty()) {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
        path.closeSubpath();
        path.setFillRule(dc_.polyFillMode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
        drawShape(path, true);
      }
      return true;
    case kPolyPolygon: {
      const size_t polygons = p.u16(0);
      if (!p.hasWords(1 + polygons)) return true;
      size_t total = 0;
      for (size_t i = 0; i < polygons; ++i) total += p.u16(1 + i);
      if (!readPoints(p, 1 + polygons, total, points)) return true;
      QPainterPath path;
      path.setFillRule(dc_.polyFillMode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
      size_t at = 0;
      for (size_t i = 0; i < polygons; ++i) {
        const size_t count = p.u16(1 + i);
        if (count > 0) {
          path.moveTo(points[at]);
          for (size_t k = 1; k < count; ++k) path.lineTo(points[at + k]);
          path.closeSubpath();
        }
        at += count;
      }
      drawShape(path, true);
      return true;
    }
    case kRectangle: {
      QPainterPath path;
      path.addRect(InsideFrame(rectFromParams(p, 0), dc_.pen, currentPen()));
      drawShape(path, true);
      return true;
    }
    case kRoundRect: {
      QPainterPath path;
      const QRectF box = InsideFrame(rectFromParams(p, 2), dc_.pen, currentPen());
      path.addRoundedRect(box, std::abs(p.s16(1)) * scaleX() / 2, std::abs(p.s16(0)) * scaleY() / 2);
      drawShape(path, true);
      return true;
    }
    case kEllipse: {
      QPainterPath path;
      path.addEllipse(InsideFrame(rectFromParams(p, 0), dc_.pen, currentPen()));
      drawShape(path, true);
      return true;
    }
    case kArc: drawShape(arcPath(p, kArcOnly), false); return true;
    case kChord: drawShape(arcPath(p, kChordKind), true); return true;
    case kPie: drawShape(arcPath(p, kPieKind), true); return true;
    case kSetPixel: {
      const QPointF at = map(p.s16(3), p.s16(2));
      QPainterPath path;
      path.addRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1));
      canvas_.fillPath(path, QBrush(color(p.u32(0))), Blend{});
      return true;
    }
    case kFloodFill:
      floodFill(map(p.s16(3), p.s16(2)), p.u32(0), false);
      return true;
    case kExtFloodFill:
      floodFill(map(p.s16(4), p.s16(3)), p.u32(1), p.u16(0) == 1);
      return true;
    case kFillRegion: case kFrameRegion: case kPaintRegion: case kInvertRegion: {
      const Object* object = objects_.get(p.u16(0));
      if (const Region* region = object ? std::get_if<Region>(object) : nullptr) {
        drawRegion(*region, r.function, p);
      }
      return true;
    }
    default:
      return false;
  }
}

void Player::drawRegion(const Region& region, int how, const Params& p) {
  QPainterPath path;
  path.addRegion(mapRegion(region.region));
  if (how == kInvertRegion) {
    Blend invert;
    invert.mode = QPainter::RasterOp_NotDestination;
    canvas_.fillPath(path, QBrush(Qt::white), invert);
    return;
  }
  Brush brush = dc_.brush;
  if (how == kFillRegion || how == kFrameRegion) {
    const Object* object = objects_.get(p.u16(1));
    const Brush* chosen = object ? std::get_if<Brush>(object) : nullptr;
    if (!chosen) return;
    brush = *chosen;
  }
  std::swap(brush, dc_.brush);
  bool opaqueHatch = false;
  const QBrush qbrush = currentBrush(opaqueHatch);
  if (how == kFrameRegion) {
    // A frame of the given width and height around the region's inside.
    const int w = int(Clamp(std::max(1.0, std::abs(p.s16(3)) * scaleX())));
    const int h = int(Clamp(std::max(1.0, std::abs(p.s16(2)) * scaleY())));
    const QRegion area = mapRegion(region.region);
    canvas_.budget().charge(uint64_t(area.rectCount()) * 8 * cost::kRegionRect);  // four moves, four cuts
    const QRegion inside = area.intersected(area.translated(w, 0)).intersected(area.translated(-w, 0))
                               .intersected(area.translated(0, h)).intersected(area.translated(0, -h));
    QPainterPath frame;
    frame.addRegion(area.subtracted(inside));
    canvas_.fillPath(frame, qbrush, Blend{});
  } else {
    if (opaqueHatch) canvas_.fillPath(path, QBrush(color(dc_.bkColor)), Blend{});
    canvas_.fillPath(path, qbrush, Blend{});
  }
  std::swap(brush, dc_.brush);
}

void Player::floodFill(const QPointF& at, ColorRef ref, bool surface) {
  const QRgb paint = color(dc_.brush.color).rgb() | 0xFF000000u;
  const QRgb target = color(ref).rgb() | 0xFF000000u;
  canvas_.withPixels([&](QImage& image) {
    const int width = image.width(), height = image.height();
    const int x0 = int(std::floor(at.x())), y0 = int(std::floor(at.y()));
    if (x0 < 0 || y0 < 0 || x0 >= width || y0 >= height) return;
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto row = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride); };
    // Border mode fills up to the border colour; surface mode fills the
    // area of that colour. A pixel already painted stops the fill either way.
    auto fillable = [&](QRgb v) { return v != paint && (surface ? v == target : v != target); };
    if (!fillable(row(y0)[x0])) return;
    std::vector<QPoint> stack{{x0, y0}};
    while (!stack.empty()) {
      const QPoint seed = stack.back();
      stack.pop_back();
      QRgb* line = row(seed.y());
      if (!fillable(line[seed.x()])) continue;
      int left = seed.x(), right = seed.x();
      while (left > 0 && fillable(line[left - 1])) --left;
      while (right + 1 < width && fillable(line[right + 1])) ++right;
      std::fill(line + left, line + right + 1, paint);
      for (const int y : {seed.y() - 1, seed.y() + 1}) {
        if (y < 0 || y >= height) continue;
        const QRgb* next = row(y);
        bool inRun = false;
        for (int x = left; x <= right; ++x) {
          const bool f = fillable(next[x]);
          if (f && !inRun) stack.push_back({x, y});
          inRun = f;
        }
      }
    }
  });
}

}  // namespace platform::wmf
