// The player's own antialiased filler, checked against QPainter's: the same
// shapes must come out the same but for small differences along the edges.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <gtest/gtest.h>

#include "platform/wmf/coverage_fill.h"

namespace {

struct Difference {
  double mean = 0;
  int max = 0;
};

Difference Compare(const QImage& a, const QImage& b) {
  Difference d;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int shift : {0, 8, 16, 24}) {
        const int delta = std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
        d.max = std::max(d.max, delta);
        sum += delta;
      }
    }
  }
  d.mean = sum / (a.width() * a.height() * 4.0);
  return d;
}

QPainterPath Star(Qt::FillRule rule) {
  QPainterPath star;
  star.moveTo(100, 10);
  for (int i = 1; i < 5; ++i) {
    const double a = i * 4 * M_PI / 5;
    star.lineTo(100 + 90 * std::sin(a), 100 - 90 * std::cos(a));
  }
  star.closeSubpath();
  star.setFillRule(rule);
  return star;
}

TEST(WmfCoverageFill, MatchesQPainterOnShapes) {
  QPainterPath ellipse;
  ellipse.addEllipse(QRectF(20.3, 30.7, 150.2, 97.9));
  QPainterPath line;
  line.moveTo(5, 190);
  line.lineTo(120.5, 15.25);
  line.lineTo(195, 150);
  QPen pen(Qt::black, 6.5);
  const QPainterPath stroke = QPainterPathStroker(pen).createStroke(line);
  QPainterPath outside;  // reaches past every edge of the picture
  outside.addEllipse(QRectF(-60, -40, 330, 290));

  struct Case { const char* name; QPainterPath path; };
  for (const Case& c : {Case{"ellipse", ellipse}, Case{"winding star", Star(Qt::WindingFill)},
                        Case{"odd-even star", Star(Qt::OddEvenFill)}, Case{"wide stroke", stroke},
                        Case{"larger than the picture", outside}}) {
    QImage ours(200, 200, QImage::Format_ARGB32_Premultiplied);
    ours.fill(qRgb(250, 240, 10));
    QImage theirs = ours;
    platform::wmf::FillCoverage(ours, c.path, qRgb(20, 60, 200), nullptr);
    QPainter p(&theirs);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(c.path, QColor(20, 60, 200));
    p.end();
    const Difference d = Compare(ours, theirs);
    EXPECT_LT(d.mean, 0.5) << c.name;
    EXPECT_LE(d.max, 100) << c.name;  // an edge pixel may differ, never a whole one
  }
}

TEST(WmfCoverageFill, StaysInsideTheClipAndTheHatch) {
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainterPath all;
  all.addRect(QRectF(-10, -10, 100, 100));
  const QRegion clip = QRegion(8, 8, 16, 16) + QRegion(40, 30, 10, 20);
  const platform::wmf::Hatch* vertical = platform::wmf::HatchFor(Qt::VerPattern);
  platform::wmf::FillCoverage(image, all, qRgb(255, 0, 0), &clip, vertical);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool painted = qAlpha(image.pixel(x, y)) != 0;
      EXPECT_EQ(painted, clip.contains(QPoint(x, y)) && x % 8 == 0) << x << "," << y;
    }
  }
}

}  // namespace
