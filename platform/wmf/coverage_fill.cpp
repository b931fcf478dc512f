#include "platform/wmf/coverage_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform::wmf {
namespace {

// Signed area each edge adds to the cells it crosses; a running sum along a
// row then gives every pixel's coverage (the approach of accumulation-buffer
// font rasterizers).
class Accumulator {
 public:
  // Cells for `height` rows from the picture's row `top`. Reuses the
  // thread's buffer: the strips of one shape after another.
  Accumulator(int width, int height, int top)
      : width_(width), height_(height), top_(top), cells_(Buffer()) {
    cells_.assign(size_t(width_) * size_t(height_), 0.0f);
  }

  // An edge in the picture's rows (x from the first cell). Where it crosses
  // a row's edge is worked out from its ends alone, never stepped along
  // from where it entered the strip: a band of the picture that starts
  // at any row gets the very cells that drawing the picture whole does.
  void edge(QPointF p0, QPointF p1) {
    if (p0.y() == p1.y()) return;
    float dir = 1;
    if (p0.y() > p1.y()) {
      std::swap(p0, p1);
      dir = -1;
    }
    const double dxdy = (p1.x() - p0.x()) / (p1.y() - p0.y());
    const auto xAt = [&](double y) { return y >= p1.y() ? p1.x() : p0.x() + (y - p0.y()) * dxdy; };
    const int bottom = top_ + height_;
    const int firstRow = int(std::clamp<double>(std::floor(p0.y()), top_, bottom));
    double x = xAt(std::max<double>(firstRow, p0.y()));
    const double maxX = width_ - 1;
    for (int y = firstRow; y < bottom && y < p1.y(); ++y) {
      const double yIn = std::max<double>(y, p0.y()), yOut = std::min<double>(y + 1, p1.y());
      const double dy = yOut - yIn;
      if (dy <= 0) continue;
      const double xNext = xAt(yOut);
      const float d = float(dy) * dir;
      // Cells left of the picture gather at its first column, those right
      // of it at the spare last one: the sums to their right are the same.
      const double a = std::clamp(std::min(x, xNext), 0.0, maxX);
      const double b = std::clamp(std::max(x, xNext), 0.0, maxX);
      float* row = &cells_[size_t(y - top_) * size_t(width_)];
      const int a0 = int(a), b1 = int(std::ceil(b));
      if (b1 <= a0 + 1) {
        // Within one cell: split at the edge's mean position.
        const float mid = float(0.5 * (a + b) - a0);
        row[a0] += d - d * mid;
        if (a0 + 1 < width_) row[a0 + 1] += d * mid;
      } else {
        const float s = float(1.0 / (b - a));
        const float af = float(a - a0);
        const float first = 0.5f * s * (1 - af) * (1 - af);
        const float bf = float(b - b1 + 1);
        const float last = 0.5f * s * bf * bf;
        row[a0] += d * first;
        if (b1 == a0 + 2) {
          row[a0 + 1] += d * (1 - first - last);
        } else {
          const float second = s * (1.5f - af);
          row[a0 + 1] += d * (second - first);
          for (int i = a0 + 2; i < b1 - 1; ++i) row[i] += d * s;
          const float before = second + float(b1 - a0 - 3) * s;
          row[b1 - 1] += d * (1 - before - last);
        }
        if (b1 < width_) row[b1] += d * last;
      }
      x = xNext;
    }
  }

  // Row `y` of the picture's.
  const float* row(int y) const { return &cells_[size_t(y - top_) * size_t(width_)]; }

 private:
  static std::vector<float>& Buffer() {
    thread_local std::vector<float> buffer;
    return buffer;
  }

  int width_, height_, top_;
  std::vector<float>& cells_;
};

constexpr int kStripRows = 64;  // rows accumulated at once, to bound memory
constexpr uint64_t kRowWork = 16;  // setting up and walking one row, in edges' worth

inline QRgb Mix(QRgb src, QRgb dst, uint alpha) {
  // Both premultiplied; src is opaque.
  const uint inv = 255 - alpha;
  auto mix = [&](int shift) {
    const uint s = (src >> shift) & 0xFF, t = (dst >> shift) & 0xFF;
    return ((s * alpha + t * inv + 127) / 255) << shift;
  };
  return mix(24) | mix(16) | mix(8) | mix(0);
}

}  // namespace

const Hatch* HatchFor(Qt::BrushStyle style) {
  static constexpr Hatch kHorizontal = {0xFF, 0, 0, 0, 0, 0, 0, 0};
  static constexpr Hatch kVertical = {1, 1, 1, 1, 1, 1, 1, 1};
  static constexpr Hatch kCross = {0xFF, 1, 1, 1, 1, 1, 1, 1};
  static constexpr Hatch kDown = {1, 2, 4, 8, 16, 32, 64, 128};       // "\"
  static constexpr Hatch kUp = {128, 64, 32, 16, 8, 4, 2, 1};         // "/"
  static constexpr Hatch kDiagonalCross = {129, 66, 36, 24, 24, 36, 66, 129};
  switch (style) {
    case Qt::HorPattern: return &kHorizontal;
    case Qt::VerPattern: return &kVertical;
    case Qt::CrossPattern: return &kCross;
    case Qt::FDiagPattern: return &kDown;
    case Qt::BDiagPattern: return &kUp;
    case Qt::DiagCrossPattern: return &kDiagonalCross;
    default: return nullptr;
  }
}

uint64_t FillCoverage(QImage& image, const QPainterPath& path, QRgb color, const QRegion* clip,
                      const Hatch* hatch, const QRect& within) {
  QRect area = path.controlPointRect().toAlignedRect().adjusted(-1, -1, 1, 1) & image.rect();
  if (!within.isNull()) area &= within;
  if (clip) area &= clip->boundingRect();
  if (area.isEmpty()) return 0;
  uint64_t work = 0;
  const QList<QPolygonF> polygons = path.toSubpathPolygons();
  // The parts of the clip over the shape, as column ranges (from the
  // area's left) row by row.
  std::vector<QRect> clipRects;
  if (clip) {
    work += uint64_t(clip->rectCount());
    for (const QRect& r : *clip) {
      const QRect part = r & area;
      if (!part.isEmpty()) clipRects.push_back(part.translated(-area.left(), 0));
    }
  }
  const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
  const QRgb opaque = color | 0xFF000000u;
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  // One spare column on the right takes what spills past the last pixel.
  const int width = area.width() + 1;
  // The cells keep the picture's rows, and their columns start at the
  // area's left, which no band of the picture moves.
  const QPointF origin(area.left(), 0);
  for (int top = area.top(); top <= area.bottom(); top += kStripRows) {
    const int rows = std::min(kStripRows, area.bottom() + 1 - top);
    Accumulator cells(width, rows, top);
    work += uint64_t(rows) * kRowWork;
    for (const QPolygonF& polygon : polygons) {
      work += uint64_t(polygon.size());
      if (polygon.size() < 2) continue;
      for (qsizetype i = 0; i < polygon.size(); ++i) {
        // Closed, as a fill is.
        cells.edge(polygon[i] - origin, polygon[(i + 1) % polygon.size()] - origin);
      }
    }
    for (int y = top; y < top + rows; ++y) {
      const float* row = cells.row(y);
      auto* out = reinterpret_cast<QRgb*>(bits + y * stride) + area.left();
      // Coverage only changes where a cell holds something: walk the runs
      // between those, filling or blending each run whole.
      float sum = 0;
      int x = 0;
      while (x < area.width()) {
        sum += row[x];
        int end = x + 1;
        // Four empty cells at a time (as bits: a negative zero just ends a run early).
        for (uint64_t a, b; end + 4 <= area.width(); end += 4) {
          std::memcpy(&a, row + end, 8);
          std::memcpy(&b, row + end + 2, 8);
          if (a | b) break;
        }
        while (end < area.width() && row[end] == 0) ++end;
        float c = std::abs(sum);
        if (evenOdd) {
          c = std::fmod(c, 2.0f);
          if (c > 1) c = 2 - c;
        }
        const uint alpha = uint(std::min(c, 1.0f) * 255 + 0.5f);
        if (alpha != 0) {
          auto paint = [&](int from, int to) {
            if (hatch) {
              const uint8_t bits = (*hatch)[y & 7];
              for (int i = from; i < to; ++i) {
                if (!((bits >> ((area.left() + i) & 7)) & 1)) continue;
                out[i] = alpha == 255 ? opaque : Mix(opaque, out[i], alpha);
              }
            } else if (alpha == 255) {
              std::fill(out + from, out + to, opaque);
            } else {
              for (int i = from; i < to; ++i) out[i] = Mix(opaque, out[i], alpha);
            }
          };
          if (!clip) {
            paint(x, end);
          } else {
            work += clipRects.size();
            for (const QRect& c : clipRects) {
              if (y < c.top() || y > c.bottom()) continue;
              const int from = std::max(x, c.left()), to = std::min(end, c.right() + 1);
              if (from < to) paint(from, to);
            }
          }
        }
        x = end;
      }
    }
  }
  return work;
}

}  // namespace platform::wmf
